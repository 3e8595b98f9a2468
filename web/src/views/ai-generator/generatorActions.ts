// What the AI generator's buttons do, over the store, the services and the file layer: single
// generation with review, the queue job, Queue All Frames, context-sheet upscale, seam repair,
// saving and the hand-offs to the converter and the clipping tool.

import { invoke } from "../../ipc/transport";
import * as fs from "../../ipc/plugins/fs";
import { ZPKParser } from "../../formats/zpk";
import { extractBloEntryChecked, pickSaveFile } from "../../services/fileAccess";
import { appStore } from "../../stores/appStore";
import { scaleNearest, seamBlendWidth } from "../../workers/aiImageOps";
import { stylePreset, type Provider } from "./aiTables";
import { aiGeneratorStore, type GeneratedImage, type InputImage, type QueueItem } from "./aiGeneratorStore";
import { processQueue, type QueueJobResult } from "./aiQueue";
import { prepareReview, runGeneration, usesEnhancement, type GenerationDeps, type GenerationRequest } from "./generation";
import { base64Of, browserCodec } from "../../lib/imageCodec";
import { aiServiceUrls } from "./openaiService";
import { queuePrompt } from "./promptCompose";
import { workerPixelOps } from "./aiImageClient";
import { converterName, joinSegments, upscaledSavePath } from "./savePaths";

const store = aiGeneratorStore;
const errText = (err: unknown) => (err instanceof Error ? err.message : String(err));

const pixelOps = workerPixelOps();

async function deps(progress: (t: string) => void): Promise<GenerationDeps> {
  return { urls: await aiServiceUrls(), codec: browserCodec, now: () => Date.now(), random: Math.random, progress, pixels: pixelOps };
}

const keyOf = (provider: Provider) => (provider === "openai" ? store.getState().apiKey : store.getState().geminiApiKey);

export interface UiFlags {
  transparent: boolean;
  autoRemoveBackground: boolean;
  references: string[];
}

function baseRequest(flags: UiFlags): GenerationRequest {
  const s = store.getState();
  const savedPrompt = s.savedPrompts.find((p) => p.id === s.selectedSavedPromptId) ?? null;
  return {
    provider: s.selectedProvider,
    apiKey: keyOf(s.selectedProvider),
    model: s.selectedModel,
    prompt: s.prompt,
    style: s.selectedStyle,
    promptMode: s.promptMode,
    enhance: usesEnhancement({ provider: s.selectedProvider, promptMode: s.promptMode }),
    savedPrompt,
    quality: s.selectedQuality,
    size: s.selectedSize,
    geminiAspectRatio: s.geminiAspectRatio,
    geminiImageSize: s.geminiImageSize,
    inputImage: s.inputImage,
    contextSheet: s.includeContextSheet ? s.contextSheet : null,
    references: flags.references,
    transparent: flags.transparent,
    seamless: s.seamlessMode,
    autoRemoveBackground: flags.autoRemoveBackground && s.outputFormat !== "png-transparent",
  };
}

/** "Generate": review first when an input image is given and review is on. */
export async function generate(flags: UiFlags, openKeyPanel: () => void): Promise<GeneratedImage | null> {
  const s = store.getState();
  if (!s.prompt.trim()) {
    s.setError("Please enter a prompt");
    return null;
  }
  if (!keyOf(s.selectedProvider)) {
    s.setError(`Please enter your ${s.selectedProvider === "openai" ? "OpenAI" : "Gemini"} API key`);
    openKeyPanel();
    return null;
  }
  const req = baseRequest(flags);
  const progress = (t: string) => store.getState().setGenerationProgress(t);
  const staging = s.stagingData;
  const stagingValid =
    staging && req.inputImage && staging.inputUrl === req.inputImage.url && staging.originalPrompt === req.prompt &&
    staging.contextUrl === (req.contextSheet?.url ?? null);
  s.setError(null);
  if (req.inputImage && s.enableReviewBeforeGenerate && !stagingValid) {
    store.setState({ isEnhancing: true });
    try {
      const review = await prepareReview(req, await deps(progress));
      if (review.enhancementCost && req.provider === "openai") store.getState().addCost(review.enhancementCost, true);
      store.getState().setStagingData({
        preparedImageUrl: review.preparedUrl, preparedSize: review.side, factor: review.factor, referenceUrls: flags.references,
        contextSheetUrl: req.contextSheet?.url ?? null, enhancedPrompt: review.prompt, originalPrompt: req.prompt,
        inputUrl: req.inputImage.url, contextUrl: req.contextSheet?.url ?? null, promptEdited: false,
      });
    } catch (err) {
      store.getState().setError(errText(err));
    } finally {
      store.setState({ isEnhancing: false });
    }
    return null;
  }
  store.setState({ isGenerating: true });
  try {
    const outcome = await runGeneration({ ...req, reviewedPrompt: stagingValid ? staging!.enhancedPrompt : null }, await deps(progress));
    const st = store.getState();
    st.addGeneratedImage(outcome.image);
    if (req.provider === "openai") {
      if (outcome.enhancementCost) st.addCost(outcome.enhancementCost, true);
      st.addCost(outcome.cost - outcome.enhancementCost, false);
    }
    st.setStagingData(null);
    return outcome.image;
  } catch (err) {
    store.getState().setError(errText(err));
    store.getState().setGenerationProgress("");
    return null;
  } finally {
    store.setState({ isGenerating: false });
  }
}

/** The job of one queue item: a single generation without review, removal or staging. */
export async function queueJob(item: QueueItem, progress: (t: string) => void): Promise<QueueJobResult> {
  const s = store.getState();
  const provider = s.selectedProvider;
  const apiKey = keyOf(provider);
  if (!apiKey) throw new Error(`No ${provider} API key configured`);
  const master = s.masterContextSheet;
  const contextSheet = item.contextSheet ?? (provider === "gemini" ? master : null);
  const outcome = await runGeneration(
    {
      ...baseRequest({ transparent: false, autoRemoveBackground: false, references: [] }),
      prompt: queuePrompt(item.prompt, item.objectDescription, master?.description),
      enhance: provider === "openai" && s.enablePromptEnhancement,
      inputImage: item.inputImage,
      contextSheet,
    },
    await deps(progress),
  );
  return { image: outcome.image, cost: outcome.cost };
}

export function startQueue(): Promise<void> {
  return processQueue(store, queueJob);
}

export function queueCurrent(): void {
  const s = store.getState();
  if (!s.prompt.trim()) {
    s.setError("Please enter a prompt before queuing");
    return;
  }
  s.addToQueue({
    prompt: s.prompt,
    inputImage: s.inputImage,
    contextSheet: s.contextSheet,
    sourceBloPath: s.inputImage?.sourceBloPath,
    sourceZpkName: s.inputImage?.sourceZpkName,
    sourceFrameIndex: s.inputImage?.sourceFrameIndex,
    sourceTotalFrames: s.inputImage?.sourceTotalFrames,
  });
}

async function frameDataUrl(rgba: Uint8Array | Uint8ClampedArray, width: number, height: number): Promise<string> {
  return browserCodec.encode({ data: new Uint8ClampedArray(rgba), width, height });
}

/** "Queue All Frames": one item per frame of the sheet's sprite. */
export async function queueAllFrames(): Promise<string> {
  const s = store.getState();
  const sheet = s.contextSheet;
  const bloPath = Array.isArray(sheet?.sourceBloPaths) ? sheet!.sourceBloPaths[0] : sheet?.sourceBloPaths;
  if (!sheet || !bloPath || !sheet.sourceZpkName) throw new Error("Failed to extract any frames from ZPK");
  const entry = sheet.sourceZpkName.toLowerCase().endsWith(".zpk") ? sheet.sourceZpkName : `${sheet.sourceZpkName}.zpk`;
  const sprite = ZPKParser.parse(await extractBloEntryChecked(bloPath, entry));
  const name = entry.replace(/\.zpk$/i, "");
  const count = Math.min(sheet.spriteCount, sprite.frames.length);
  const items = [];
  for (let i = 0; i < count; i++) {
    let rgba;
    try {
      rgba = ZPKParser.renderFrameToImageData(sprite, i);
    } catch {
      continue;
    }
    const inputImage: InputImage = {
      url: await frameDataUrl(rgba.data, rgba.width, rgba.height), name: `${name} - Frame ${i}`, width: rgba.width, height: rgba.height,
      sourceBloPath: bloPath, sourceZpkName: name, sourceFrameIndex: i, sourceTotalFrames: sprite.frames.length,
    };
    items.push({ prompt: s.prompt, inputImage, contextSheet: sheet, sourceBloPath: bloPath, sourceZpkName: name, sourceFrameIndex: i, sourceTotalFrames: sprite.frames.length });
  }
  if (!items.length) throw new Error("Failed to extract any frames from ZPK");
  store.getState().addMultipleToQueue(items);
  return `✅ Added ${items.length} frames to queue`;
}

/** "Auto-fix seams": a new image with the wrap blend applied. */
export async function fixSeams(image: GeneratedImage): Promise<GeneratedImage> {
  const rgba = await browserCodec.decode(image.imageUrl);
  const fixed = await pixelOps.wrapBlend(rgba, seamBlendWidth(rgba.width, rgba.height), 1);
  const out: GeneratedImage = { ...image, id: `${image.id}-fixed`, originalPrompt: `${image.originalPrompt} (seams fixed)`, imageUrl: await browserCodec.encode(fixed) };
  store.getState().addGeneratedImage(out);
  return out;
}

/** "✨ Upscale Context Sheet". */
export async function upscaleContextSheet(): Promise<string> {
  const s = store.getState();
  if (!s.contextSheet) throw new Error("No context sheet");
  const prompt = s.prompt.trim() || "Upscale this context sheet with enhanced detail. Maintain exact grid alignment and preserve all sprites/frames.";
  const outcome = await runGeneration(
    {
      ...baseRequest({ transparent: false, autoRemoveBackground: false, references: [] }),
      prompt,
      style: s.selectedProvider === "openai" ? "upscale-raytraced" : s.selectedStyle,
      quality: s.selectedProvider === "openai" ? "high" : s.selectedQuality,
      inputImage: { url: s.contextSheet.url, name: "Context Sheet", width: s.contextSheet.width, height: s.contextSheet.height },
      contextSheet: null,
    },
    await deps((t) => store.getState().setGenerationProgress(t)),
  );
  const st = store.getState();
  st.setUpscaledContextSheet({ ...s.contextSheet, url: outcome.image.imageUrl });
  if (s.selectedProvider === "openai") st.addCost(outcome.cost, false);
  return `Context sheet upscaled! Cost: $${outcome.cost.toFixed(3)}`;
}

/** "💾 Save": returns the status line. */
export async function saveImage(image: GeneratedImage): Promise<string> {
  try {
    const s = store.getState();
    const app = appStore.getState();
    let rgba = await browserCodec.decode(image.imageUrl);
    if (s.outputScale > 1) rgba = scaleNearest(rgba, s.outputScale);
    const proposed =
      image.sourceBloPath && image.sourceZpkName && app.upscaledAssetsPath
        ? upscaledSavePath({
            folder: app.upscaledAssetsPath, category: app.defaultUpscaledAssetCategory, bloPath: image.sourceBloPath,
            zpkName: image.sourceZpkName, frameIndex: image.sourceFrameIndex, totalFrames: image.sourceTotalFrames,
          })
        : null;
    const fallback = s.outputDirectory ? joinSegments(s.outputDirectory, `ai-generated-${Date.now()}.png`) : `ai-generated-${Date.now()}.png`;
    const path = await pickSaveFile({ title: "Save Image", suggestedName: proposed ?? fallback, filterName: "PNG Images", extensions: ["png"] });
    if (!path) return "";
    const folder = path.replace(/[\\/][^\\/]*$/, "");
    if (folder && folder !== path && !(await fs.exists(folder))) await fs.mkdir(folder, { recursive: true });
    const blob = await browserCodec.toBlob(rgba);
    await fs.writeFile(path, new Uint8Array(await blob.arrayBuffer()));
    if (!(await fs.exists(path)))
      throw new Error(`File was not created at ${path} - write operation appeared to succeed but file does not exist`);
    return proposed ? `✅ Saved to: ${path}` : `✅ Saved: ${path}`;
  } catch (err) {
    return `Failed to save image: ${errText(err)}`;
  }
}

/** "⚡ Auto-Convert to ZPK". */
export async function sendToConverter(image: GeneratedImage): Promise<void> {
  try {
    const name = converterName(image.originalPrompt);
    const path = await invoke<string>("save_temp_png", { base64Data: base64Of(image.imageUrl), filename: `ai-${name}.png` });
    const app = appStore.getState();
    const prefix = image.style === "floor-tile" ? "f_" : image.style === "wall-texture" ? "o_" : "";
    app.setCurrentFile(path);
    app.setSetting("bloFilename", `${prefix}${name}`);
    app.setOptions({ category: image.style ? stylePreset(image.style).name : "AI Generated", description: name });
    app.setOriginalDimensions(1024, 1024);
    if (store.getState().autoConvertEnabled) app.setTransient({ autoConvertPending: true });
    app.setActiveView("converter");
  } catch (err) {
    store.getState().setError(`Failed to send to converter: ${errText(err)}`);
  }
}

export function sendToImageTools(image: GeneratedImage): void {
  const app = appStore.getState();
  app.setTransient({ pendingImageToolsImage: image.imageUrl });
  app.setActiveView("image-tools");
}

export function useAsInput(image: GeneratedImage): void {
  store.getState().setInputImage({
    url: image.imageUrl, name: `Generated: ${image.originalPrompt.slice(0, 20)}...`, width: 1024, height: 1024,
    sourceBloPath: image.sourceBloPath, sourceZpkName: image.sourceZpkName, sourceFrameIndex: image.sourceFrameIndex, sourceTotalFrames: image.sourceTotalFrames,
  });
}

/** "➕ Add Style References": the PNGs of the source archive's upscaled folder, without duplicates. */
export async function loadStyleReferences(existing: string[]): Promise<string[]> {
  const s = store.getState();
  const app = appStore.getState();
  const input = s.inputImage;
  if (!input?.sourceBloPath || !app.upscaledAssetsPath) return existing;
  const probe = upscaledSavePath({ folder: app.upscaledAssetsPath, category: app.defaultUpscaledAssetCategory, bloPath: input.sourceBloPath, zpkName: "x.zpk" });
  if (!probe) return existing;
  const folder = probe.replace(/[\\/][^\\/]*$/, "");
  if (!(await fs.exists(folder))) throw new Error(`Folder not found: ${folder}. No upscaled assets available for this BLO yet.`);
  const out = [...existing];
  for (const entry of await fs.readDir(folder)) {
    if (!entry.isFile || !/\.png$/i.test(entry.name)) continue;
    const url = await invoke<string>("read_image_as_data_url", { path: joinSegments(folder, entry.name) });
    if (!out.includes(url)) out.push(url);
  }
  return out;
}
