// The sprite conversion steps shared by the converter and batch views: image to palette BMP,
// BMP to a sprite entry of an archive beside the image, copies to the game's folders and the
// legacy editor's launch. State lives in the application and loading stores.
import { errorText } from "../lib/errorText";
import type { AppStoreApi, ConversionOptions } from "../stores/appStore";
import { fileNameOf } from "../stores/appStore";
import type { createLoadingStore } from "../stores/loadingStore";
import { writeSetting } from "../stores/settingsStorage";
import { RECENT_BLO_KEY, RECENT_CATEGORY_KEY, recordRecent } from "../stores/converterPresets";

export interface ConvertOptions extends ConversionOptions {
  lightCount?: number | null;
  shadowCount?: number | null;
  blitMode?: number | null;
  sortTransform?: number | null;
  version?: number | null;
  authoredFlags?: number | null;
}

export interface PendingConversion {
  bmpPath: string;
  bloPath: string;
  options: ConvertOptions;
}

export interface ConverterDeps {
  invoke<T>(command: string, args: Record<string, unknown>): Promise<T>;
  app: AppStoreApi;
  loading: ReturnType<typeof createLoadingStore>;
  sleep(ms: number): Promise<void>;
  makeFolder(path: string): Promise<void>;
}

export const CONVERT_PHASES = ["Converting PNG to BMP...", "Creating ZPK/BLO file...", "Copying to destinations...", "Complete!"];
export const FINISH_PHASES = ["Creating ZPK/BLO file...", "Copying to destinations...", "Complete!"];

/** The folder part of a path, up to and including its last separator ("" when none). */
export function folderOf(path: string): string {
  const cut = Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\"));
  return cut >= 0 ? path.slice(0, cut + 1) : "";
}

/** The archive's file name: ".blo" appended unless the name already ends with it. */
export function archiveFileName(name: string): string {
  return name.toLowerCase().endsWith(".blo") ? name : name + ".blo";
}

function replaceExtension(path: string, ext: string): string {
  const folder = folderOf(path);
  const file = path.slice(folder.length);
  const dot = file.lastIndexOf(".");
  return folder + (dot > 0 ? file.slice(0, dot) : file) + ext;
}

/** The size of the whole sheet: columns × rows frames of the frame size. */
export function sheetSize(options: Pick<ConversionOptions, "frameWidth" | "frameHeight" | "rows" | "columns">) {
  return { width: options.frameWidth * options.columns, height: options.frameHeight * options.rows };
}

/**
 * Where the palette BMP of `imagePath` may go, in order of preference: beside it with ".bmp"
 * (not for a .bmp source, which it would replace), then in a "converted" folder beside it.
 * Both keep the image's name, which becomes the sprite entry's name.
 */
export function intermediateBmpCandidates(imagePath: string): string[] {
  const folder = folderOf(imagePath);
  const sep = folder.endsWith("\\") ? "\\" : "/";
  const bmp = replaceExtension(imagePath, ".bmp");
  const converted = folder + "converted" + sep + bmp.slice(folder.length);
  return bmp.toLowerCase() === imagePath.toLowerCase() ? [converted] : [bmp, converted];
}

function joinFolder(folder: string, name: string): string {
  if (folder.endsWith("/") || folder.endsWith("\\")) return folder + name;
  const sep = folder.includes("\\") && !folder.includes("/") ? "\\" : "/";
  return folder + sep + name;
}

/** Bytes a text takes in UTF-8. */
export const utf8Length = (text: string) => new TextEncoder().encode(text).length;

/** Longest entry name, ".zpk" included, that a new archive's name field stores whole. */
export const MAX_ENTRY_NAME_BYTES = 31;

/** Why the form refuses a description, or null when it fits. */
export function descriptionProblem(description: string): string | null {
  if (description.length > 47) return "The ZPK filename may have at most 47 characters";
  const stored = description.toLowerCase().endsWith(".zpk") ? description : description + ".zpk";
  const bytes = utf8Length(stored);
  if (bytes > MAX_ENTRY_NAME_BYTES) {
    return `The ZPK filename is too long: '${stored}' takes ${bytes} bytes, an archive entry name holds at most ${MAX_ENTRY_NAME_BYTES}`;
  }
  return null;
}

/** The palette size the form accepts: one colour is the transparency key, so at least two. */
export const MIN_COLORS = 2;
export const MAX_COLORS = 256;

/** Why the form refuses a palette size, or null when it is in range. */
export function maxColorsProblem(maxColors: number): string | null {
  if (Number.isInteger(maxColors) && maxColors >= MIN_COLORS && maxColors <= MAX_COLORS) return null;
  return `Max Colors must be a whole number from ${MIN_COLORS} to ${MAX_COLORS}`;
}

export const batchOutputPath = (imagePath: string) => replaceExtension(imagePath, ".zpk");

/** A step of a multi-step action failed; `step` names it, `cause` is what went wrong. */
export class StepFailure extends Error {
  constructor(
    readonly step: string,
    readonly reason: unknown,
  ) {
    super(errorText(reason));
  }
}

/** Runs one named step; its failure becomes a StepFailure naming it. */
async function step<T>(name: string, run: () => Promise<T>): Promise<T> {
  try {
    return await run();
  } catch (err) {
    throw err instanceof StepFailure ? err : new StepFailure(name, err);
  }
}

const stepName = (phase: string) => phase.replace(/\.\.\.$/, "");

export function createImageConverter(deps: ConverterDeps) {
  const app = () => deps.app.getState();
  const loading = () => deps.loading.getState();

  /**
   * The first free place for this conversion's palette BMP: it never replaces a file that
   * this conversion did not write. When both usual places are taken, a free name in the
   * "converted" folder.
   */
  async function chooseIntermediateBmp(imagePath: string): Promise<string> {
    const candidates = intermediateBmpCandidates(imagePath);
    for (const candidate of candidates) {
      if (!(await deps.invoke<boolean>("file_exists", { path: candidate }))) return candidate;
    }
    return deps.invoke<string>("find_available_filename", { basePath: candidates[candidates.length - 1], maxSuffixChars: 4 });
  }

  /** After a failed step: no earlier step's success stays, and the failure names the step. */
  function reportPipelineFailure(err: unknown, fallbackStep: string) {
    const failure = err instanceof StepFailure ? err : new StepFailure(fallbackStep, err);
    app().clearSuccessMessages();
    app().addError(`Conversion pipeline failed at "${failure.step}": ${failure.message}`);
    app().setTransient({ conversionFailure: { step: failure.step, text: failure.message } });
  }

  async function convertPngToBmp(input: string, output: string, options: ConvertOptions): Promise<unknown> {
    try {
      const result = await deps.invoke("convert_png_to_bmp", {
        inputPath: input,
        outputPath: output,
        options: {
          max_colors: options.maxColors,
          enable_dithering: options.enableDithering,
          preserve_transparency: options.preserveTransparency,
          clean_isolated_transparency: options.cleanIsolatedTransparency,
          transparency_buffer: options.transparencyBuffer,
          target_width: sheetSize(options).width,
          target_height: sheetSize(options).height,
          preserve_seamless: options.preserveSeamless ?? true,
        },
      });
      app().addSuccessMessage("PNG to BMP conversion successful!");
      return result;
    } catch (err) {
      app().addError("PNG to BMP conversion failed: " + errorText(err));
      throw err;
    }
  }

  async function convertBmpToZpk(bmp: string, bloPath: string, options: ConvertOptions): Promise<string> {
    try {
      const message = await deps.invoke<string>("convert_bmp_to_zpk", {
        inputPath: bmp,
        outputPath: bloPath,
        frameWidth: options.frameWidth,
        frameHeight: options.frameHeight,
        rows: options.rows,
        columns: options.columns,
        animationTime: options.animationTime,
        ySortAdjust: options.ySortAdjust,
        category: options.category,
        description: options.description,
        noCompression: options.noCompression,
        lightCount: options.lightCount ?? null,
        shadowCount: options.shadowCount ?? null,
        blitMode: options.blitMode ?? null,
        sortTransform: options.sortTransform ?? null,
        version: options.version ?? null,
        authoredFlags: options.authoredFlags ?? null,
      });
      app().addSuccessMessage("ZPK/BLO file created successfully!");
      return message;
    } catch (err) {
      app().addError("BMP to ZPK/BLO conversion failed: " + errorText(err));
      throw err;
    }
  }

  async function getImageInfo(path: string): Promise<{ width: number; height: number; format: string }> {
    try {
      return await deps.invoke("get_image_info", { path });
    } catch (err) {
      app().addError("Failed to get image info");
      throw err;
    }
  }

  function saveMetadata(imagePath: string | null, bloName: string, options: ConvertOptions) {
    if (imagePath) {
      const record = {
        category: options.category,
        description: options.description,
        bloFilename: bloName,
        frameWidth: options.frameWidth,
        frameHeight: options.frameHeight,
        timestamp: new Date().toISOString(),
      };
      const failure = writeSetting("zpk_metadata_" + fileNameOf(imagePath), JSON.stringify(record));
      if (failure) console.error("Failed to save metadata:", failure);
    }
    recordRecent(RECENT_CATEGORY_KEY, options.category);
    recordRecent(RECENT_BLO_KEY, bloName);
  }

  /** Copies to the map, install and dev folders whose switch is on and path is set; one message each. */
  async function copyToDestinations(bloPath: string): Promise<void> {
    const s = app();
    const targets: [boolean, string, string][] = [
      [s.copyToMapFolder, s.mapFolderPath, "Map Folder"],
      [s.copyToInstall, s.morvaskInstallPath, "Install Directory"],
      [s.copyToDev, s.morvaskDevPath, "Dev Directory"],
    ];
    const fileName = fileNameOf(bloPath);
    for (const [on, folder, name] of targets) {
      if (!on || folder.trim() === "") continue;
      const target = joinFolder(folder, fileName);
      // The back end replaces through a temporary file; the user is told what was replaced.
      const existed = await deps.invoke<boolean>("file_exists", { path: target }).catch(() => false);
      try {
        await deps.invoke("copy_blo_to_map_folder", { bloPath, mapFolder: folder });
        app().addSuccessMessage("Copied to " + name + (existed ? " (replaced " + target + ")" : ""));
      } catch (err) {
        app().addError("Failed to copy to " + name + ": " + errorText(err));
      }
    }
  }

  async function launchEditorIfAsked(): Promise<void> {
    const { openEditorAfterConversion, vornexEditorPath } = app();
    if (!openEditorAfterConversion || vornexEditorPath.trim() === "") return;
    await deps.sleep(500);
    try {
      const text = await deps.invoke<string>("launch_vornexeditor", { vornexeditorPath: vornexEditorPath });
      app().addSuccessMessage(String(text));
    } catch (err) {
      app().addError("Failed to launch VornexEditor: " + errorText(err));
    }
  }

  async function convertComplete(imagePath: string, options: ConvertOptions): Promise<void> {
    const bloName = app().bloFilename;
    if (bloName.trim() === "") {
      app().addError("BLO filename is required");
      throw new Error("BLO filename is required");
    }
    app().setTransient({ isProcessing: true, conversionFailure: null });
    loading().startLoading("Converting Image", [...CONVERT_PHASES]);
    loading().updateMessage("Starting conversion...");
    app().clearErrors();
    app().clearSuccessMessages();
    try {
      await deps.sleep(100);
      const fileName = archiveFileName(bloName);
      const bloPath = folderOf(imagePath) + fileName;

      loading().setPhase(0);
      loading().updateMessage(CONVERT_PHASES[0]);
      const bmpPath = await step(stepName(CONVERT_PHASES[0]), async () => {
        const bmp = await chooseIntermediateBmp(imagePath);
        if (folderOf(bmp) !== folderOf(imagePath)) await deps.makeFolder(folderOf(bmp));
        await convertPngToBmp(imagePath, bmp, options);
        return bmp;
      });
      app().setConvertedBmpPath(bmpPath);

      const { pauseForReview, originalWidth, originalHeight } = app();
      const sheet = sheetSize(options);
      if (pauseForReview && (sheet.width < originalWidth || sheet.height < originalHeight)) {
        const pending: PendingConversion = { bmpPath, bloPath, options };
        app().setTransient({ pendingConversion: pending, conversionStage: "bmp_ready" });
        app().addSuccessMessage('BMP created! Review the scaled texture and blend if needed, then click "Continue Conversion"');
        return;
      }

      loading().setPhase(1);
      loading().updateMessage(CONVERT_PHASES[1]);
      const message = await step(stepName(CONVERT_PHASES[1]), () => convertBmpToZpk(bmpPath, bloPath, options));
      saveMetadata(imagePath, fileName, options);
      app().addSuccessMessage("Complete! " + message);
      app().setTransient({ conversionStage: "complete" });

      loading().setPhase(2);
      loading().updateMessage(CONVERT_PHASES[2]);
      await copyToDestinations(bloPath);
      await launchEditorIfAsked();
      loading().setPhase(3);
      loading().updateMessage(CONVERT_PHASES[3]);
    } catch (err) {
      reportPipelineFailure(err, "Starting conversion");
      app().setTransient({ conversionStage: "idle" });
      throw err instanceof StepFailure ? err.reason : err;
    } finally {
      app().setTransient({ isProcessing: false });
      loading().stopLoading();
    }
  }

  async function continueFromBmp(bmpPath: string, bloPath: string, options: ConvertOptions): Promise<void> {
    app().setTransient({ isProcessing: true, conversionFailure: null });
    loading().startLoading("Finishing Conversion", [...FINISH_PHASES]);
    try {
      loading().updateMessage(FINISH_PHASES[0]);
      const message = await step(stepName(FINISH_PHASES[0]), () => convertBmpToZpk(bmpPath, bloPath, options));
      saveMetadata(app().currentFile, fileNameOf(bloPath), options);
      app().addSuccessMessage("Complete! " + message);
      loading().setPhase(1);
      loading().updateMessage(FINISH_PHASES[1]);
      await copyToDestinations(bloPath);
      await launchEditorIfAsked();
      app().setTransient({ pendingConversion: null, conversionStage: "complete" });
      loading().setPhase(2);
    } catch (err) {
      reportPipelineFailure(err, stepName(FINISH_PHASES[0]));
      throw err instanceof StepFailure ? err.reason : err;
    } finally {
      app().setTransient({ isProcessing: false });
      loading().stopLoading();
    }
  }

  return { convertPngToBmp, convertBmpToZpk, getImageInfo, convertComplete, continueFromBmp, copyToDestinations };
}

export type ImageConverter = ReturnType<typeof createImageConverter>;

export interface BatchItem {
  id: string;
  path: string;
  name: string;
  status: "pending" | "processing" | "completed" | "error";
  error?: string;
  outputPath?: string;
}

/**
 * Converts every entry not yet completed, one after the other; a failure marks that entry
 * "error" and the next one still runs. `update` receives each changed entry.
 */
export async function processBatch(
  items: readonly BatchItem[],
  convert: (path: string) => Promise<void>,
  update: (item: BatchItem) => void,
): Promise<void> {
  for (const item of items) {
    if (item.status === "completed") continue;
    update({ ...item, status: "processing", error: undefined });
    try {
      await convert(item.path);
      update({ ...item, status: "completed", error: undefined, outputPath: batchOutputPath(item.path) });
    } catch (err) {
      update({ ...item, status: "error", error: errorText(err) });
    }
  }
}
