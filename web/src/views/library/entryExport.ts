// Writing archive entries out: one through the save dialog, or into a chosen folder.
import { errorText } from "../../lib/errorText";
import { extractBloEntryChecked, joinPath, pickSaveFile, writeBinaryAt } from "../../services/fileAccess";
import { safeExportName } from "./libraryModel";

export interface ExportDeps {
  pickSaveFile: typeof pickSaveFile;
  extract(bloPath: string, entryName: string): Promise<Uint8Array>;
  write(path: string, bytes: Uint8Array): Promise<void>;
  join(folder: string, name: string): Promise<string>;
}

const liveDeps: ExportDeps = {
  pickSaveFile,
  extract: extractBloEntryChecked,
  write: writeBinaryAt,
  join: (folder, name) => joinPath(folder, name),
};

export function extensionOf(entryName: string): string {
  const dot = entryName.lastIndexOf(".");
  return dot > 0 && dot < entryName.length - 1 ? entryName.slice(dot + 1) : "bin";
}

/** Asks where to save the entry and writes it there; false when the dialog was cancelled. */
export async function exportEntryWithDialog(bloPath: string, entryName: string, deps: ExportDeps = liveDeps): Promise<boolean> {
  const ext = extensionOf(entryName);
  const target = await deps.pickSaveFile({
    title: "Export " + entryName,
    suggestedName: entryName,
    filterName: ext.toUpperCase() + " Files",
    extensions: [ext],
  });
  if (!target) return false;
  await deps.write(target, await deps.extract(bloPath, entryName));
  return true;
}

/** Writes the entry into `folder` under its own name; names that would leave the folder are refused. */
export async function exportEntryToFolder(bloPath: string, entryName: string, folder: string, deps: ExportDeps = liveDeps): Promise<string> {
  const name = safeExportName(entryName);
  if (name === null) throw new Error(`Refused entry name '${entryName}': it would leave the folder`);
  const target = await deps.join(folder, name);
  await deps.write(target, await deps.extract(bloPath, entryName));
  return target;
}

export const exportFailureText = (entryName: string, err: unknown) => `Failed to export ${entryName}: ${errorText(err)}`;
