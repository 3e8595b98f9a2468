// File access of the desktop application: archive listings and extraction through the archive
// commands (raw answers decoded here), files and paths through the shell.
import { decodeBloContents, decodeEntriesBatch, type BatchEntryResult, type BloArchiveListing } from "./rawDecoders";
import { pathDirname, pathJoin, readTextFile } from "./shellApi";
import { invoke } from "./transport";

export interface FoundBloArchive {
  name: string;
  path: string;
  size: number;
  entry_count: number;
  version: number;
}

export interface BatchEntryRequest {
  blo_path: string;
  entry_name: string;
  index: number;
}

export interface PlatformBackend {
  readonly isWeb: boolean;
  extractBloEntry(bloPath: string, entryName: string): Promise<Uint8Array>;
  extractBloEntriesBatch(requests: BatchEntryRequest[]): Promise<BatchEntryResult[]>;
  readTextFile(path: string): Promise<string>;
  readBinaryFile(path: string): Promise<Uint8Array>;
  scanBloDirectory(folder: string): Promise<FoundBloArchive[]>;
  readAllBloContents(bloPaths: string[]): Promise<BloArchiveListing[]>;
  fileExists(path: string): Promise<boolean>;
  joinPath(...parts: string[]): Promise<string>;
  dirname(path: string): Promise<string>;
}

export const desktopBackend: PlatformBackend = {
  isWeb: false,

  async extractBloEntry(bloPath, entryName) {
    return new Uint8Array(await invoke<ArrayBuffer>("extract_blo_entry_binary", { bloPath, entryName }));
  },

  async extractBloEntriesBatch(requests) {
    return decodeEntriesBatch(await invoke<ArrayBuffer>("extract_blo_entries_batch_binary", { requests }));
  },

  readTextFile,

  async readBinaryFile(path) {
    return new Uint8Array(await invoke<ArrayBuffer>("read_file_bytes", { path }));
  },

  async scanBloDirectory(folder) {
    // The command answers {directory, files, total_count}; callers want the list.
    const answer = await invoke<{ files?: FoundBloArchive[] } | FoundBloArchive[]>("scan_blo_directory", { path: folder });
    return Array.isArray(answer) ? answer : (answer?.files ?? []);
  },

  async readAllBloContents(bloPaths) {
    return decodeBloContents(await invoke<ArrayBuffer>("read_all_blo_contents_binary", { bloPaths }));
  },

  fileExists(path) {
    return invoke<boolean>("file_exists", { path });
  },

  async joinPath(...parts) {
    if (parts.length === 0) return "";
    let joined = parts[0];
    for (const part of parts.slice(1)) joined = await pathJoin([joined, part]);
    return joined;
  },

  dirname: pathDirname,
};
