// The texts sent to the AI services: enhancement instructions, exact prompts, the
// transparency and seamless paragraphs, the style-reference preamble and Gemini's prompts.

import { stylePreset, UPSCALE_INSTRUCTIONS, type SavedPrompt } from "./aiTables";

export const CONTEXT_SHEET_SENTENCE =
  "Context sheet shows related assets - maintain visual consistency and material style across the set.";

const PERSPECTIVE_RULES =
  "Perspective rules: top-down view at about 60-75° from horizontal; assets face a cardinal direction (south-facing standard), never diagonal; a plain solid dark background only, the subject isolated and ready to be cut out as a sprite.";

export const TRANSPARENCY_PARAGRAPH =
  "Transparency: render the subject isolated on a fully transparent background, with no floor, shadow plate or backdrop.";

export const SEAMLESS_PARAGRAPH =
  "Seamless: the image must tile; its left edge must continue its right edge and its top edge its bottom edge, with no visible seam when repeated horizontally and vertically.";

export interface EnhancementChoice {
  isEdit: boolean;
  styleId: string;
  customSuffix?: string;
  savedPrompt?: SavedPrompt | null;
  hasContextSheet: boolean;
}

export function styleSuffix(styleId: string, customSuffix?: string): string {
  return customSuffix?.trim() ? customSuffix.trim() : stylePreset(styleId).suffix;
}

/** The system instructions of a "gpt-4o" enhancement. */
export function enhancementInstructions(choice: EnhancementChoice): string {
  const suffix = styleSuffix(choice.styleId, choice.customSuffix);
  if (choice.isEdit) {
    if (choice.savedPrompt) {
      const lines = [choice.savedPrompt.prompt];
      if (choice.hasContextSheet) lines.push(CONTEXT_SHEET_SENTENCE);
      if (suffix) lines.push(`Style: ${suffix}`);
      lines.push("Keep under 250 words, respond ONLY with the enhanced prompt.");
      return lines.join("\n\n");
    }
    const lines = [UPSCALE_INSTRUCTIONS];
    if (choice.hasContextSheet) lines.push(CONTEXT_SHEET_SENTENCE);
    if (suffix) lines.push(`Style: ${suffix}`);
    lines.push("Keep under 250 words, respond ONLY with the enhanced prompt.");
    return lines.join("\n\n");
  }
  const system = choice.savedPrompt?.prompt ?? stylePreset(choice.styleId).systemPrompt;
  return [system, PERSPECTIVE_RULES, suffix ? `Style: ${suffix}` : "", "Keep under 500 words, respond ONLY with the enhanced prompt."]
    .filter(Boolean)
    .join("\n\n");
}

export function exactPrompt(prompt: string, styleId: string, customSuffix?: string): string {
  const suffix = styleSuffix(styleId, customSuffix);
  return suffix ? `${prompt}. ${suffix}` : prompt;
}

export function withExtras(prompt: string, transparent: boolean, seamless: boolean): string {
  let out = prompt;
  if (transparent) out += `\n\n${TRANSPARENCY_PARAGRAPH}`;
  if (seamless) out += `\n\n${SEAMLESS_PARAGRAPH}`;
  return out;
}

/** The preamble of an edit that carries already upscaled references. */
export function styleReferencePreamble(referenceCount: number, hasContextSheet: boolean): string {
  const order = [
    `(1) ${referenceCount === 1 ? "an already upscaled reference" : `${referenceCount} already upscaled references`}`,
    ...(hasContextSheet ? ["(2) the context sheet"] : []),
    `(${hasContextSheet ? 3 : 2}) the target, last`,
  ];
  return `The images are, in order: ${order.join(", ")}. Match the references' lighting, hue, saturation and brightness, and upscale only the last image.`;
}

export function geminiEditPrompt(userText: string): string {
  return [
    "Upscale the last image, a sprite of Morvask Online (a top-down 2.5D sci-fi shooter), to a detailed high-resolution game asset.",
    `USER REQUEST: ${userText}`,
    "PERSPECTIVE PRESERVATION: keep the exact viewing angle (top-down, about 60-75° from horizontal), facing direction, silhouette and proportions.",
    "OBJECT IDENTIFICATION: identify the object in the target and keep it the same object with the same parts and colours.",
    "BACKGROUND: a plain dark background (#0a0a0f), nothing else.",
    "OUTPUT: one isolated asset, centred, no grid, no text, no frame.",
    "STYLE: ray-traced high-poly look with clean lighting that leaves room for the game's dynamic lighting.",
  ].join("\n\n");
}

export function geminiTextPrompt(userText: string): string {
  return [
    `Create a game asset for Morvask Online (top-down 2.5D sci-fi shooter): ${userText}`,
    "BACKGROUND: a plain dark background (#0a0a0f), the subject isolated.",
    "STYLE: detailed, ray-traced high-poly look with clean lighting.",
    "PERSPECTIVE: top-down at about 60-75° from horizontal, facing a cardinal direction (south-facing standard), never diagonal.",
  ].join("\n\n");
}

/** Gemini's final text part: the prompt, then the output line and the asked paragraphs. */
export function geminiFinalText(prompt: string, imageSize: string, aspectRatio: string, transparent: boolean, seamless: boolean): string {
  return withExtras(
    `${prompt}\n\nOutput a single high-quality image in ${imageSize} resolution with ${aspectRatio} aspect ratio.`,
    transparent,
    seamless,
  );
}

/** A queue item's prompt: object description + ". " + prompt, after the master sheet's description. */
export function queuePrompt(prompt: string, objectDescription?: string, masterDescription?: string): string {
  let out = objectDescription?.trim() ? `${objectDescription.trim()}. ${prompt}` : prompt;
  if (masterDescription?.trim()) out = `Maintain style coherency with: ${masterDescription.trim()}. ${out}`;
  return out;
}
