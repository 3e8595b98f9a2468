// The application's data folder as the place where chat commands and macros write files.
import { appDataDir } from "../ipc/plugins/path";
import { exists, mkdir, readTextFile, writeTextFile } from "../ipc/plugins/fs";
import { showConfirm } from "../services/fileAccess";
import type { DataFolder } from "../keys/macroFiles";

export async function appDataFolder(): Promise<DataFolder & { append(path: string, text: string): Promise<void> }> {
  const dir = await appDataDir();
  await mkdir(dir, { recursive: true }).catch(() => undefined);
  return {
    dir,
    exists,
    readText: readTextFile,
    writeText: (path, text) => writeTextFile(path, text),
    append: (path, text) => writeTextFile(path, text, { append: true }),
    confirm: (question) => showConfirm(question),
  };
}
