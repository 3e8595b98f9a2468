// One generation, from the prompt and images to a generated image and its cost: prompt
// composition, enhancement, image preparation, the service request and the optional
// software background removal. The view, the review step and the queue all run through here.

import { inlinePixelOps, type AiPixelOps } from "../../workers/aiImageOps";
import {
  aspectRatioForSize,
  ENHANCEMENT_COST,
  formatCost,
  GEMINI_IMAGE_COST,
  imageCost,
  modelKind,
  randomSuffix,
  type Provider,
  type SavedPrompt,
} from "./aiTables";
import type { ContextSheet, GeneratedImage, InputImage } from "./aiGeneratorStore";
import { base64Of, pngDataUrl, type ImageCodec } from "../../lib/imageCodec";
import { editImage, enhancePrompt, generateImage, geminiGenerate, type FetchLike, type ServiceUrls } from "./openaiService";
import {
  enhancementInstructions,
  exactPrompt,
  geminiEditPrompt,
  geminiFinalText,
  geminiTextPrompt,
  styleReferencePreamble,
  withExtras,
} from "./promptCompose";

export interface GenerationRequest {
  provider: Provider;
  apiKey: string;
  model: string;
  prompt: string;
  style: string;
  promptMode: "exact" | "enhanced";
  /** Whether a "gpt-4o" enhancement runs (the queue follows its own switch, not the mode). */
  enhance: boolean;
  savedPrompt: SavedPrompt | null;
  quality: string;
  size: string;
  geminiAspectRatio: string;
  geminiImageSize: string;
  inputImage: InputImage | null;
  contextSheet: ContextSheet | null;
  references: string[];
  transparent: boolean;
  seamless: boolean;
  autoRemoveBackground: boolean;
  /** A prompt already enhanced (and maybe edited) in the review; no second enhancement. */
  reviewedPrompt?: string | null;
}

export interface GenerationDeps {
  urls: ServiceUrls;
  codec: ImageCodec;
  fetchImpl?: FetchLike;
  now: () => number;
  random: () => number;
  progress: (text: string) => void;
  /** Where the pixel work runs; the page passes the AI image worker, tests run it inline. */
  pixels?: AiPixelOps;
}

export interface GenerationOutcome {
  image: GeneratedImage;
  cost: number;
  enhancementCost: number;
  completeText: string;
}

const providerName = (p: Provider) => (p === "openai" ? "OpenAI" : "Gemini");

export function missingKeyText(provider: Provider): string {
  return `Please enter your ${providerName(provider)} API key`;
}

/** The prompt that goes to OpenAI, enhanced or exact, with its extras. */
async function openaiPrompt(req: GenerationRequest, deps: GenerationDeps, isEdit: boolean): Promise<{ prompt: string; enhanced: boolean }> {
  if (req.reviewedPrompt) return { prompt: req.reviewedPrompt, enhanced: false };
  if (req.enhance) {
    deps.progress("Enhancing prompt with GPT-4o...");
    const instructions = enhancementInstructions({
      isEdit,
      styleId: req.style,
      savedPrompt: req.savedPrompt,
      hasContextSheet: !!req.contextSheet,
    });
    const enhanced = await enhancePrompt({ apiKey: req.apiKey, baseUrl: deps.urls.openai, fetchImpl: deps.fetchImpl }, req.prompt, instructions);
    return { prompt: withExtras(enhanced, req.transparent, req.seamless), enhanced: true };
  }
  return { prompt: withExtras(exactPrompt(req.prompt, req.style), req.transparent, req.seamless), enhanced: false };
}

export const usesEnhancement = (req: Pick<GenerationRequest, "promptMode" | "provider">) =>
  req.provider === "openai" && req.promptMode === "enhanced";

export async function runGeneration(req: GenerationRequest, deps: GenerationDeps): Promise<GenerationOutcome> {
  if (!req.prompt.trim()) throw new Error("Please enter a prompt");
  if (!req.apiKey) throw new Error(missingKeyText(req.provider));
  const isEdit = !!req.inputImage;
  let imageB64: string;
  let finalPrompt: string;
  let enhancementCost = 0;
  let cost: number;

  if (req.provider === "openai") {
    const composed = await openaiPrompt(req, deps, isEdit);
    finalPrompt = composed.prompt;
    if (composed.enhanced) enhancementCost = ENHANCEMENT_COST;
    const ctx = { apiKey: req.apiKey, baseUrl: deps.urls.openai, fetchImpl: deps.fetchImpl };
    if (isEdit) {
      deps.progress("Preparing image (scaling and centering)...");
      const pixels = deps.pixels ?? inlinePixelOps;
      const target = await pixels.prepareEdit(await deps.codec.decode(req.inputImage!.url));
      const references: Blob[] = [];
      for (let i = 0; i < req.references.length; i++) {
        deps.progress(`Adding style reference image ${i + 1} of ${req.references.length}...`);
        references.push(await deps.codec.toBlob(await pixels.prepareReference(await deps.codec.decode(req.references[i]))));
      }
      const sheet = req.contextSheet ? await deps.codec.toBlob(await pixels.prepareReference(await deps.codec.decode(req.contextSheet.url))) : null;
      if (references.length) finalPrompt = `${styleReferencePreamble(references.length, !!sheet)}\n\n${finalPrompt}`;
      deps.progress("Uploading image(s) and generating...");
      imageB64 = (
        await editImage(ctx, { prompt: finalPrompt, quality: req.quality, size: req.size, target: await deps.codec.toBlob(target), references, contextSheet: sheet })
      ).b64;
    } else {
      deps.progress("Generating image...");
      imageB64 = (await generateImage(ctx, { prompt: finalPrompt, quality: req.quality, size: req.size })).b64;
    }
    cost = imageCost(req.quality, req.size) + enhancementCost;
  } else {
    const pro = modelKind(req.model) === "gemini-pro";
    const aspectRatio = pro ? req.geminiAspectRatio : aspectRatioForSize(req.size);
    const imageSize = pro ? req.geminiImageSize : "1K";
    finalPrompt = req.reviewedPrompt || (isEdit ? geminiEditPrompt(req.prompt) : geminiTextPrompt(req.prompt));
    const images: string[] = [];
    if (isEdit) {
      deps.progress("Preparing image for Gemini...");
      for (const ref of req.references) images.push(base64Of(ref));
      if (req.contextSheet) images.push(base64Of(req.contextSheet.url));
      images.push(base64Of(await deps.codec.encode(await (deps.pixels ?? inlinePixelOps).prepareEdit(await deps.codec.decode(req.inputImage!.url)))));
    }
    deps.progress("Generating with Gemini...");
    imageB64 = await geminiGenerate(
      { apiKey: req.apiKey, baseUrl: deps.urls.gemini, fetchImpl: deps.fetchImpl },
      { model: req.model, prompt: geminiFinalText(finalPrompt, imageSize, aspectRatio, req.transparent, req.seamless), images, aspectRatio, imageSize },
    );
    cost = GEMINI_IMAGE_COST;
  }

  deps.progress(req.provider === "openai" ? "Processing response..." : "Processing Gemini response...");
  let imageUrl = pngDataUrl(imageB64);
  if (req.autoRemoveBackground) {
    try {
      const removed = await (deps.pixels ?? inlinePixelOps).removeBackground(await deps.codec.decode(imageUrl), { tolerance: 30, featherRadius: 2 });
      imageUrl = await deps.codec.encode(removed);
    } catch (err) {
      console.error("[AIGenerator] background removal failed, keeping the image:", err);
    }
  }
  const now = deps.now();
  const image: GeneratedImage = {
    id: `img-${now}-${randomSuffix(deps.random)}`,
    originalPrompt: req.prompt,
    enhancedPrompt: finalPrompt,
    imageUrl,
    size: req.size,
    quality: req.quality,
    style: req.style,
    timestamp: now,
    cost,
    sourceBloPath: req.inputImage?.sourceBloPath,
    sourceZpkName: req.inputImage?.sourceZpkName,
    sourceFrameIndex: req.inputImage?.sourceFrameIndex,
    sourceTotalFrames: req.inputImage?.sourceTotalFrames,
  };
  const completeText = `Complete${isEdit ? " (edited)" : ""}${req.provider === "gemini" ? " [Gemini]" : ""}! Cost: $${formatCost(cost)}`;
  deps.progress(completeText);
  return { image, cost, enhancementCost, completeText };
}

/** The review step: the prepared image and the prompt that would be sent, without sending. */
export async function prepareReview(req: GenerationRequest, deps: GenerationDeps): Promise<{ preparedUrl: string; side: number; factor: number; prompt: string; enhancementCost: number }> {
  if (!req.prompt.trim()) throw new Error("Please enter a prompt");
  if (!req.apiKey) throw new Error(missingKeyText(req.provider));
  deps.progress("Preparing image (scaling and centering)...");
  const prepared = await (deps.pixels ?? inlinePixelOps).prepareEdit(await deps.codec.decode(req.inputImage!.url));
  const preparedUrl = await deps.codec.encode(prepared);
  if (req.provider === "openai") {
    const composed = await openaiPrompt(req, deps, true);
    deps.progress("");
    return { preparedUrl, side: prepared.width, factor: prepared.factor, prompt: composed.prompt, enhancementCost: composed.enhanced ? ENHANCEMENT_COST : 0 };
  }
  deps.progress("");
  return { preparedUrl, side: prepared.width, factor: prepared.factor, prompt: geminiEditPrompt(req.prompt), enhancementCost: 0 };
}

export const preparedSizeText = (side: number, factor: number) => `→ ${side}×${side} (${factor}x scaled for AI)`;
