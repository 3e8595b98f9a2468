// Writing a stage recording: ".webm" directly; ".mp4" through a temporary WebM beside it and the
// back end's converter, falling back to a ".webm" under the chosen name when that fails.

export interface RecordingDeps {
  writeBinary(path: string, bytes: Uint8Array): Promise<void>;
  convertToMp4(webmPath: string, mp4Path: string): Promise<void>;
  remove(path: string): Promise<void>;
}

export interface RecordingSaved {
  path: string;
  /** Set when the MP4 could not be made and a WebM was written instead. */
  notice: string | null;
}

export async function saveRecording(webm: Uint8Array, chosenPath: string, deps: RecordingDeps): Promise<RecordingSaved> {
  if (!/\.mp4$/i.test(chosenPath)) {
    await deps.writeBinary(chosenPath, webm);
    return { path: chosenPath, notice: null };
  }
  const temporary = chosenPath.replace(/\.mp4$/i, "_tmp.webm");
  try {
    await deps.writeBinary(temporary, webm);
    await deps.convertToMp4(temporary, chosenPath);
    await deps.remove(temporary).catch(() => {});
    return { path: chosenPath, notice: null };
  } catch (err) {
    await deps.remove(temporary).catch(() => {});
    const fallback = chosenPath.replace(/\.mp4$/i, ".webm");
    await deps.writeBinary(fallback, webm);
    const cause = err instanceof Error ? err.message : String(err);
    return { path: fallback, notice: `Saved as .webm instead (ffmpeg required for MP4). ${cause}` };
  }
}
