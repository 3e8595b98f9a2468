// What happens when the main window is asked to close: unsaved maps are confirmed first, then
// every other window of the application is closed so none outlives the main window.
import type { AskDialogOptions, CloseRequest, WindowControl } from "../ipc/shellApi";

export interface MainCloseDeps {
  windows: WindowControl;
  ask(message: string, options: AskDialogOptions): Promise<boolean>;
  /** Names of the maps with unsaved changes in the map viewer's documents. */
  unsavedMapNames(): string[];
}

export async function handleMainCloseRequest(request: CloseRequest, deps: MainCloseDeps): Promise<void> {
  const unsaved = deps.unsavedMapNames();
  if (unsaved.length > 0) {
    let closeAnyway = false;
    try {
      closeAnyway = await deps.ask(
        `You have unsaved changes in: ${unsaved.join(", ")}\n\nAre you sure you want to close without saving?`,
        { title: "Unsaved Changes", kind: "warning", okLabel: "Close Without Saving", cancelLabel: "Cancel" },
      );
    } catch (err) {
      console.error("[App] Failed to ask about unsaved changes:", err);
    }
    if (!closeAnyway) {
      request.preventDefault();
      return;
    }
  }
  let labels: string[] = [];
  try {
    labels = await deps.windows.labels();
  } catch {
    // nothing known to close
  }
  for (const label of labels) {
    if (label === "main") continue;
    try {
      await deps.windows.close(label);
    } catch {
      // a window that will not close must not keep the main window open
    }
  }
}

/** Registers the handling; returns the function that removes it. */
export function registerMainCloseHandling(deps: MainCloseDeps): Promise<() => void> {
  return deps.windows.onCloseRequested("main", (request) => handleMainCloseRequest(request, deps));
}
