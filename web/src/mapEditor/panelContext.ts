// What every section of the properties window works with.
import type { AssetLibraryApi } from "./assetLibrary";
import type { EditorStores } from "./editActions";
import type { EditorUiStoreApi } from "./editorUiStore";
import type { EditorObject } from "./model";

export interface PanelContext {
  stores: EditorStores;
  library: AssetLibraryApi;
  ui: EditorUiStoreApi;
  selected: readonly EditorObject[];
  first: EditorObject;
  /** Applies fields to the whole selection with one undo entry. */
  update(fields: Partial<EditorObject>): void;
  status(text: string, ms: number): void;
}
