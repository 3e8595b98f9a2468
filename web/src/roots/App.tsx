// The main window's root: sidebar, the one active view, toasts, loading overlay, layout tweaker.
import { useEffect } from "react";
import { askDialog, windowControl } from "../ipc/shellApi";
import { useAppStore } from "../stores/useAppStore";
import { registerMainCloseHandling } from "../windows/mainWindowClose";
import { FilePickerHost } from "../app/FilePicker";
import { showInPagePicker } from "../app/filePicker";
import { LayoutTweaker } from "../app/LayoutTweaker";
import { setInPagePicker } from "../ipc/plugins/dialog";
import { LoadingOverlay } from "../app/LoadingOverlay";
import { sidebarVisible } from "../app/navigation";
import { Sidebar } from "../app/Sidebar";
import { Toasts } from "../app/Toasts";
import { UpdateOfferHost } from "../app/UpdateOfferHost";
import { cleanupLegacyInstall } from "../app/updateService";
import { ViewArea } from "../app/ViewArea";
import { invoke } from "../ipc/transport";
import { startLegacyKeyImport } from "../keys/autoImport";
import { keyBindingStore } from "../keys/keyBindingStore";

const LEGACY_REMOVED_MESSAGE =
  'Removed the old "morvask-zpk-studio" install — its leftover shortcut was launching an outdated build and re-prompting for this update. Launch Tessaril from the new Start-menu entry.';

/** Start-up of the main window; steps of later features join here in their order. */
function useStartup(): void {
  useEffect(() => {
    let unregister: (() => void) | null = null;
    let live = true;
    registerMainCloseHandling({ windows: windowControl, ask: askDialog, unsavedMapNames: () => [] }).then(
      (u) => (live ? (unregister = u) : u()),
      (err) => console.error("[App] close handling unavailable:", err),
    );
    return () => {
      live = false;
      unregister?.();
    };
  }, []);
  useEffect(() => setInPagePicker(showInPagePicker), []);
  useEffect(() => {
    void cleanupLegacyInstall().then((result) => {
      if (result) useAppStore.getState().addSuccessMessage(LEGACY_REMOVED_MESSAGE);
    });
  }, []);
  useEffect(() => startLegacyKeyImport(invoke, keyBindingStore(), (notice) => useAppStore.getState().addSuccessMessage(notice)), []);
}

export default function App() {
  useStartup();
  const showSidebar = useAppStore((s) => sidebarVisible(s.advancedMode, s.activeView, s.playgroundFullscreen));
  return (
    <div className="flex h-full w-full">
      {showSidebar && <Sidebar />}
      <main className="min-w-0 flex-1">
        <ViewArea />
      </main>
      <Toasts />
      <UpdateOfferHost />
      <LoadingOverlay />
      <LayoutTweaker />
      <FilePickerHost />
    </div>
  );
}
