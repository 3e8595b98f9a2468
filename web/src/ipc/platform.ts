// The platform selector: the desktop application always runs on desktopBackend, which is loaded
// on first use; concurrent first calls share one load.
import type { PlatformBackend } from "./desktopBackend";

export const isWebPlatform = false;

let loading: Promise<PlatformBackend> | null = null;

export function getPlatformAsync(): Promise<PlatformBackend> {
  if (!loading) {
    loading = import("./desktopBackend").then((m) => m.desktopBackend);
    loading.catch(() => (loading = null));
  }
  return loading;
}
