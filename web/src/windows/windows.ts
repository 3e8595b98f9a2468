// The pop-out helpers bound to the real shell and the "palette-sync" channel.
import { windowControl } from "../ipc/shellApi";
import { postPaletteSync } from "./paletteSync";
import {
  closePopout,
  isPopoutOpen,
  MINIMAP_POPOUT,
  openIpcTestWindow,
  openPopout,
  PALETTE_POPOUT,
  storedPoppedOut,
  watchPopoutClose,
  type PopoutDeps,
} from "./popouts";

const deps: PopoutDeps = { windows: windowControl, broadcast: postPaletteSync };

export const openPaletteWindow = () => openPopout(PALETTE_POPOUT, deps);
export const closePaletteWindow = () => closePopout(PALETTE_POPOUT, deps);
export const isPaletteWindowOpen = () => isPopoutOpen(PALETTE_POPOUT, deps);
export const getIsPoppedOut = () => storedPoppedOut(PALETTE_POPOUT);

export const openMinimapWindow = () => openPopout(MINIMAP_POPOUT, deps);
export const closeMinimapWindow = () => closePopout(MINIMAP_POPOUT, deps);
export const isMinimapWindowOpen = () => isPopoutOpen(MINIMAP_POPOUT, deps);
export const getMinimapIsPoppedOut = () => storedPoppedOut(MINIMAP_POPOUT);

export const openIpcTest = () => openIpcTestWindow(windowControl);

/** Run in a pop-out window's own page: saves its geometry and clears its flag when it closes. */
export function watchOwnPopoutClose(label: "palette" | "minimap"): Promise<() => void> {
  return watchPopoutClose(label === "palette" ? PALETTE_POPOUT : MINIMAP_POPOUT, deps);
}
