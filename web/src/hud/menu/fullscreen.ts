// Full screen of the play view (Alt+Enter, "?fullscreen", the menu entry). On these machines the
// window shell offers no full-screen call, so the page's own full-screen mode stands in.

export interface FullscreenDocument {
  fullscreenElement: Element | null;
  documentElement: { requestFullscreen?: () => Promise<void> };
  exitFullscreen?: () => Promise<void>;
}

const doc = (): FullscreenDocument | null => (typeof document === "undefined" ? null : (document as unknown as FullscreenDocument));

export const isNativeFullscreen = (d = doc()) => Boolean(d?.fullscreenElement);

export async function setNativeFullscreen(on: boolean, d = doc()): Promise<void> {
  if (!d || on === isNativeFullscreen(d)) return;
  if (on) await d.documentElement.requestFullscreen?.();
  else await d.exitFullscreen?.();
}

export const toggleNativeFullscreen = (d = doc()) => setNativeFullscreen(!isNativeFullscreen(d), d);
