// Requests to the two AI image services. Their addresses come from the back end's endpoint
// table ("ai_service_urls"); the user's keys travel only in the requests themselves, never in
// an error text or a log line.

import { invoke } from "../../ipc/transport";

export interface ServiceUrls {
  openai: string;
  gemini: string;
}

export type FetchLike = (input: string, init?: RequestInit) => Promise<Response>;

let urls: Promise<ServiceUrls> | null = null;

export function aiServiceUrls(): Promise<ServiceUrls> {
  urls ??= invoke<ServiceUrls>("ai_service_urls").catch((err) => {
    urls = null;
    throw err;
  });
  return urls;
}

export interface ServiceContext {
  apiKey: string;
  baseUrl: string;
  fetchImpl?: FetchLike;
}

const doFetch = (ctx: ServiceContext): FetchLike => ctx.fetchImpl ?? ((input, init) => fetch(input, init));

/** An error text with every copy of the key blanked out. */
export function withoutKey(text: string, key: string): string {
  return key ? text.split(key).join("***") : text;
}

async function send(ctx: ServiceContext, input: string, init: RequestInit): Promise<Response> {
  try {
    return await doFetch(ctx)(input, init);
  } catch (err) {
    throw new Error(withoutKey(err instanceof Error ? err.message : String(err), ctx.apiKey));
  }
}

async function errorMessageOf(response: Response): Promise<string | null> {
  try {
    const body = await response.json();
    const message = body?.error?.message;
    return typeof message === "string" && message ? message : null;
  } catch {
    return null;
  }
}

const bearer = (ctx: ServiceContext) => ({ Authorization: `Bearer ${ctx.apiKey}` });

export async function enhancePrompt(ctx: ServiceContext, prompt: string, instructions: string): Promise<string> {
  const response = await send(ctx, `${ctx.baseUrl}/v1/chat/completions`, {
    method: "POST",
    headers: { ...bearer(ctx), "Content-Type": "application/json" },
    body: JSON.stringify({
      model: "gpt-4o",
      messages: [
        { role: "system", content: instructions },
        { role: "user", content: `Enhance this prompt for image generation: "${prompt}"` },
      ],
      temperature: 0.7,
      max_tokens: 1000,
    }),
  });
  if (!response.ok) throw new Error(withoutKey((await errorMessageOf(response)) ?? `API error: ${response.status}`, ctx.apiKey));
  const body = await response.json();
  const text = body?.choices?.[0]?.message?.content;
  return typeof text === "string" && text.trim() ? text.trim() : prompt;
}

export interface OpenaiImageResult {
  b64: string;
  revisedPrompt?: string;
}

async function imageAnswer(ctx: ServiceContext, response: Response, failure: string): Promise<OpenaiImageResult> {
  if (!response.ok) throw new Error(withoutKey((await errorMessageOf(response)) ?? `${failure}: ${response.status}`, ctx.apiKey));
  const body = await response.json();
  const b64 = body?.data?.[0]?.b64_json;
  if (typeof b64 !== "string" || !b64) throw new Error("No image data in response");
  return { b64, revisedPrompt: body.data[0].revised_prompt };
}

export interface OpenaiImageRequest {
  prompt: string;
  quality: string;
  size: string;
}

export async function generateImage(ctx: ServiceContext, request: OpenaiImageRequest): Promise<OpenaiImageResult> {
  const body: Record<string, unknown> = { model: "gpt-image-1", prompt: request.prompt, n: 1, quality: request.quality };
  if (request.size !== "auto") body.size = request.size;
  const response = await send(ctx, `${ctx.baseUrl}/v1/images/generations`, {
    method: "POST",
    headers: { ...bearer(ctx), "Content-Type": "application/json" },
    body: JSON.stringify(body),
  });
  return imageAnswer(ctx, response, "Image generation failed");
}

export interface OpenaiEditRequest extends OpenaiImageRequest {
  target: Blob;
  references?: Blob[];
  contextSheet?: Blob | null;
}

/** The multipart form of an edit: references and the sheet first, the target last. */
export function editForm(request: OpenaiEditRequest): FormData {
  const form = new FormData();
  form.append("model", "gpt-image-1");
  form.append("prompt", request.prompt);
  form.append("n", "1");
  form.append("quality", request.quality);
  if (request.size !== "auto") form.append("size", request.size);
  const references = request.references ?? [];
  if (references.length > 0 || request.contextSheet) {
    references.forEach((blob, i) => form.append("image[]", blob, `reference-${i + 1}.png`));
    if (request.contextSheet) form.append("image[]", request.contextSheet, "context.png");
    form.append("image[]", request.target, "target.png");
  } else {
    form.append("image", request.target, "target.png");
  }
  return form;
}

export async function editImage(ctx: ServiceContext, request: OpenaiEditRequest): Promise<OpenaiImageResult> {
  const response = await send(ctx, `${ctx.baseUrl}/v1/images/edits`, {
    method: "POST",
    headers: bearer(ctx),
    body: editForm(request),
  });
  return imageAnswer(ctx, response, "Image edit failed");
}

export async function validateOpenaiKey(ctx: ServiceContext): Promise<boolean> {
  try {
    const response = await send(ctx, `${ctx.baseUrl}/v1/models`, { headers: bearer(ctx) });
    return response.ok;
  } catch {
    return false;
  }
}

export interface GeminiRequest {
  model: string;
  prompt: string;
  /** Base64 PNGs without the data-URL header: the context images, then the input image. */
  images: string[];
  aspectRatio: string;
  imageSize: string;
}

export const GEMINI_SAFETY_TEXT =
  "🛡️ The request was blocked by the content-safety filter. Please rephrase the prompt and try again.";

export function geminiStatusError(status: number, message: string | null): string {
  if (status === 429) return "⚠️ Rate limit exceeded. Please wait a moment and try again.";
  if (status === 403) return "🔑 Invalid API key or insufficient permissions.";
  if (status === 400 && message?.includes("SAFETY")) return GEMINI_SAFETY_TEXT;
  return message ?? `Gemini API error: ${status}`;
}

const geminiUrl = (ctx: ServiceContext, path: string) => `${ctx.baseUrl}${path}?key=${encodeURIComponent(ctx.apiKey)}`;

/** The generated image as base64 PNG data. */
export async function geminiGenerate(ctx: ServiceContext, request: GeminiRequest): Promise<string> {
  const parts: unknown[] = request.images.map((data) => ({ inlineData: { data, mimeType: "image/png" } }));
  parts.push({ text: request.prompt });
  const response = await send(ctx, geminiUrl(ctx, `/v1beta/models/${encodeURIComponent(request.model)}:generateContent`), {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({
      contents: [{ parts }],
      generationConfig: {
        responseModalities: ["TEXT", "IMAGE"],
        imageConfig: { aspectRatio: request.aspectRatio, imageSize: request.imageSize },
      },
    }),
  });
  if (!response.ok) throw new Error(withoutKey(geminiStatusError(response.status, await errorMessageOf(response)), ctx.apiKey));
  return geminiImageOf(await response.json());
}

/** Reads a generateContent answer: the first inline image, or the reason there is none. */
export function geminiImageOf(body: any): string { // eslint-disable-line @typescript-eslint/no-explicit-any
  if (body?.error) throw new Error(String(body.error.message ?? "Gemini API error"));
  const candidate = body?.candidates?.[0];
  if (!candidate) throw new Error("No response from Gemini API. The request may have been blocked.");
  if (candidate.finishReason && candidate.finishReason !== "STOP") throw new Error(`Generation failed. Reason: ${candidate.finishReason}`);
  const parts: any[] = candidate.content?.parts ?? []; // eslint-disable-line @typescript-eslint/no-explicit-any
  const image = parts.find((p) => p?.inlineData?.data);
  if (image) return image.inlineData.data;
  const text = parts.find((p) => typeof p?.text === "string")?.text;
  throw new Error(text ? `Model response: ${text}` : "No image data in Gemini response");
}

export async function validateGeminiKey(ctx: ServiceContext): Promise<boolean> {
  try {
    const response = await send(ctx, geminiUrl(ctx, "/v1beta/models"), {});
    return response.ok;
  } catch {
    return false;
  }
}
