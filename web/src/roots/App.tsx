// The main window's root: sidebar, the one active view, toasts, loading overlay, layout tweaker.
import { useEffect, useState } from "react";
import { askDialog, windowControl } from "../ipc/shellApi";
import { setViewGate } from "../stores/appStore";
import { viewNeedsAssetPack } from "../stores/assetPackStore";
import { useAppStore } from "../stores/useAppStore";
import { useAssetPackStore } from "../stores/useAssetPackStore";
import { AssetPackSetupDialog } from "../views/asset-pack/AssetPackSetupDialog";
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
import { useLevelWindows } from "../levelViewer/levelWindows";

const LEGACY_REMOVED_MESSAGE =
  'Removed the old "morvask-zpk-studio" install — its leftover shortcut was launching an outdated build and re-prompting for this update. Launch Tessaril from the new Start-menu entry.';

/** Start-up of the main window; steps of later features join here in their order. */
function useStartup(): void {
  useEffect(() => {
    let unregister: (() => void) | null = null;
    let live = true;
    registerMainCloseHandling({ windows: windowControl, ask: askDialog, unsavedMapNames: () => useLevelWindows.getState().unsavedNames() }).then(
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

/**
 * The asset pack at start: checked once, and the gate that opens its set-up dialog instead
 * of a view that needs it; "play-morvask" opens the pack's map in the editor's play mode.
 */
function useAssetPackGate(): [boolean, (open: boolean) => void] {
  const [dialogOpen, setDialogOpen] = useState(false);
  useEffect(() => {
    useAssetPackStore.getState().checkAssetsInstalled().catch(() => {});
    setViewGate((id) => {
      const { status } = useAssetPackStore.getState();
      if (viewNeedsAssetPack(id, status)) {
        setDialogOpen(true);
        return false;
      }
      if (id === "play-morvask" && status?.path) {
        const app = useAppStore.getState();
        app.setTransient({ pendingMapToLoad: `${status.path.replace(/[\\/]+$/, "")}/imap/map.imap`, pendingPlayMode: true });
        app.setActiveView("map-editor");
        return false;
      }
      return true;
    });
    return () => setViewGate(null);
  }, []);
  return [dialogOpen, setDialogOpen];
}

export default function App() {
  useStartup();
  const [assetDialogOpen, setAssetDialogOpen] = useAssetPackGate();
  const showSidebar = useAppStore((s) => sidebarVisible(s.advancedMode, s.activeView, s.playgroundFullscreen));
  return (
    <div className="flex h-full w-full">
      {showSidebar && <Sidebar />}
      <main className="min-w-0 flex-1">
        <ViewArea />
      </main>
      <Toasts />
      <UpdateOfferHost />
      <AssetPackSetupDialog isOpen={assetDialogOpen} onClose={() => setAssetDialogOpen(false)} />
      <LoadingOverlay />
      <LayoutTweaker />
      <FilePickerHost />
    </div>
  );
}
