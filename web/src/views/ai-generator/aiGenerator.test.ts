import { beforeEach, describe, expect, it, vi } from "vitest";
import { createAiGeneratorStore, type GeneratedImage, type StoreDeps } from "./aiGeneratorStore";
import { processQueue, type QueueClock } from "./aiQueue";
import { runGeneration, type GenerationRequest } from "./generation";
import { geminiGenerate, geminiImageOf, GEMINI_SAFETY_TEXT, withoutKey } from "./openaiService";
import type { ImageCodec } from "../../lib/imageCodec";
import type { WorkerFactory, WorkerLike } from "../../lib/workerClient";
import { handleAiImageRequest } from "../../workers/aiImageRequests";
import { workerPixelOps } from "./aiImageClient";

function fakeDeps(stored: Record<string, string> = {}): StoreDeps & { saved: Record<string, string> } {
  const saved: Record<string, string> = { ...stored };
  let t = 1000;
  return {
    saved,
    now: () => t++,
    random: () => 0.5,
    loadKey: async (s) => saved[s] ?? "",
    saveKey: async (s, k) => {
      saved[s] = k;
    },
  };
}

const image = (id: string): GeneratedImage => ({
  id, originalPrompt: "p", enhancedPrompt: "p", imageUrl: "data:,", size: "1024x1024", quality: "high", style: "custom", timestamp: 0, cost: 0,
});

beforeEach(() => localStorage.clear());

describe("aiGeneratorStore", () => {
  it("moves keys from the older local-storage entries to the back end once", async () => {
    localStorage.setItem("openai_api_key", " sk-old ");
    const deps = fakeDeps({ gemini: "gm-kept" });
    const store = createAiGeneratorStore(deps);
    await store.getState().loadKeys();
    expect(store.getState().apiKey).toBe("sk-old");
    expect(store.getState().geminiApiKey).toBe("gm-kept");
    expect(deps.saved.openai).toBe("sk-old");
    expect(localStorage.getItem("openai_api_key")).toBeNull();
    await store.getState().saveKey("gemini", "  gm-new ");
    expect(deps.saved.gemini).toBe("gm-new");
    expect(JSON.stringify({ ...localStorage })).not.toMatch(/sk-old|gm-new|gm-kept/);
  });

  it("switching provider picks its model; stored choices are validated", () => {
    localStorage.setItem("ai_provider", "dall-e");
    localStorage.setItem("prompt_mode", "creative");
    const store = createAiGeneratorStore(fakeDeps());
    expect(store.getState().selectedProvider).toBe("openai");
    expect(store.getState().promptMode).toBe("enhanced");
    store.getState().setSelectedProvider("gemini");
    expect(store.getState().selectedModel).toBe("gemini-3-pro-image-preview");
    expect(localStorage.getItem("ai_model")).toBe("gemini-3-pro-image-preview");
    store.getState().setMaxParallelJobs(9);
    expect(store.getState().maxParallelJobs).toBe(5);
  });

  it("deleting the selected saved prompt clears the selection and its stored entry", () => {
    const store = createAiGeneratorStore(fakeDeps());
    const id = store.getState().addSavedPrompt({ name: " Mine ", prompt: " text ", isSystemPrompt: true });
    expect(id).toMatch(/^prompt-\d+-[0-9a-z]{9}$/);
    store.getState().setSelectedSavedPromptId(id);
    expect(localStorage.getItem("selected_saved_prompt_id")).toBe(id);
    store.getState().deleteSavedPrompt(id);
    expect(store.getState().selectedSavedPromptId).toBeNull();
    expect(localStorage.getItem("selected_saved_prompt_id")).toBeNull();
    expect(JSON.parse(localStorage.getItem("ai_saved_prompts")!).map((p: { id: string }) => p.id)).toEqual([
      "default-enhancement", "floor-tile-enhancement",
    ]);
  });

  it("keeps the 20 newest images and counts costs by kind", () => {
    const store = createAiGeneratorStore(fakeDeps());
    for (let i = 0; i < 21; i++) store.getState().addGeneratedImage(image(`img-${i}`));
    expect(store.getState().generatedImages).toHaveLength(20);
    expect(store.getState().generatedImages[0].id).toBe("img-20");
    expect(store.getState().generatedImages.at(-1)!.id).toBe("img-1");
    store.getState().addCost(0.003, true);
    store.getState().addCost(0.167, false);
    expect(store.getState().usageStats).toMatchObject({ totalGenerations: 1, totalEnhancements: 1, sessionGenerations: 1 });
    expect(JSON.parse(localStorage.getItem("openai_usage_stats")!).totalCost).toBeCloseTo(0.17);
    store.getState().resetSessionStats();
    expect(store.getState().usageStats.sessionCost).toBe(0);
    expect(createAiGeneratorStore(fakeDeps()).getState().usageStats.totalCost).toBeCloseTo(0.17);
  });
});

describe("queue", () => {
  it("with a limit of 2 never runs 3 items at once, and finishes them all", async () => {
    const store = createAiGeneratorStore(fakeDeps());
    store.getState().setMaxParallelJobs(2);
    store.getState().addMultipleToQueue([1, 2, 3].map((n) => ({ prompt: `p${n}`, inputImage: null, contextSheet: null })));
    let most = 0;
    store.subscribe((s) => (most = Math.max(most, s.queue.filter((q) => q.status === "processing").length)));

    const releases: Array<() => void> = [];
    const sleeps: number[] = [];
    const clock: QueueClock = {
      now: () => 0,
      sleep: async (ms) => {
        sleeps.push(ms);
        // Every 500 ms poll lets one running job finish.
        if (ms === 500) releases.shift()?.();
      },
    };
    let calls = 0;
    await processQueue(store, (item) => {
      calls++;
      return new Promise((resolve) => releases.push(() => resolve({ image: image(`r-${item.prompt}`), cost: 0.04 })));
    }, clock);

    expect(most).toBe(2);
    expect(calls).toBe(3);
    expect(sleeps).toContain(500);
    expect(sleeps.filter((s) => s === 100)).toHaveLength(3);
    expect(store.getState().queue.map((q) => q.status)).toEqual(["completed", "completed", "completed"]);
    expect(store.getState().queue[0].progress).toBe("Complete! Cost: $0.040");
    expect(store.getState().usageStats.totalGenerations).toBe(3);
    expect(store.getState().isQueueProcessing).toBe(false);
  });

  it("one at a time waits for each item and records failures for retry", async () => {
    const store = createAiGeneratorStore(fakeDeps());
    store.getState().addMultipleToQueue([1, 2].map((n) => ({ prompt: `p${n}`, inputImage: null, contextSheet: null })));
    const order: string[] = [];
    await processQueue(store, async (item) => {
      order.push(item.prompt);
      expect(store.getState().queue.filter((q) => q.status === "processing")).toHaveLength(1);
      if (item.prompt === "p1") throw new Error("No openai API key configured");
      return { image: image("x"), cost: 0.17 };
    }, { now: () => 0, sleep: vi.fn(async () => {}) });
    expect(order).toEqual(["p1", "p2"]);
    expect(store.getState().queue[0]).toMatchObject({ status: "failed", error: "No openai API key configured" });
    expect(store.getState().queue[1].progress).toBe("Complete! Cost: $0.170");
  });
});

const fakeCodec: ImageCodec = {
  decode: async () => ({ data: new Uint8ClampedArray(256 * 128 * 4), width: 256, height: 128 }),
  encode: async (img) => `data:image/png;base64,${img.width}x${img.height}`,
  toBlob: async (img) => new Blob([`${img.width}x${img.height}`]),
};

function request(patch: Partial<GenerationRequest> = {}): GenerationRequest {
  return {
    provider: "openai", apiKey: "sk-1", model: "gpt-image-1", prompt: "a crate", style: "custom", promptMode: "enhanced",
    enhance: true, savedPrompt: null, quality: "high", size: "1024x1024", geminiAspectRatio: "1:1", geminiImageSize: "4K",
    inputImage: null, contextSheet: null, references: [], transparent: false, seamless: false, autoRemoveBackground: false,
    ...patch,
  };
}

const json = (status: number, body: unknown) => new Response(JSON.stringify(body), { status, headers: { "Content-Type": "application/json" } });

describe("single generation", () => {
  it("enhances, generates and reports 'Complete! Cost: $0.170'", async () => {
    const seen: Array<{ url: string; body: unknown }> = [];
    const fetchImpl = async (url: string, init?: RequestInit) => {
      seen.push({ url, body: init?.body });
      if (url.endsWith("/v1/chat/completions")) return json(200, { choices: [{ message: { content: "  better crate " } }] });
      return json(200, { data: [{ b64_json: "AAAA" }] });
    };
    const progress: string[] = [];
    const outcome = await runGeneration(request(), {
      urls: { openai: "http://stub", gemini: "http://g" }, codec: fakeCodec, fetchImpl, now: () => 5, random: () => 0, progress: (t) => progress.push(t),
    });
    expect(outcome.completeText).toBe("Complete! Cost: $0.170");
    expect(outcome.enhancementCost).toBe(0.003);
    expect(outcome.image.imageUrl).toBe("data:image/png;base64,AAAA");
    expect(outcome.image.id).toBe("img-5-000000000");
    expect(JSON.parse(seen[1].body as string)).toMatchObject({ model: "gpt-image-1", prompt: "better crate", quality: "high", size: "1024x1024", n: 1 });
    expect(progress[0]).toBe("Enhancing prompt with GPT-4o...");
  });

  it("sends an edit as a form with the sheet before the target, prepared to 1024", async () => {
    let form: FormData | null = null;
    const fetchImpl = async (_url: string, init?: RequestInit) => {
      form = init?.body as FormData;
      return json(200, { data: [{ b64_json: "QQ==" }] });
    };
    const outcome = await runGeneration(
      request({ promptMode: "exact", enhance: false, size: "auto", quality: "low",
        inputImage: { url: "data:x", name: "t", width: 256, height: 128 },
        contextSheet: { url: "data:y", width: 256, height: 128, spriteCount: 4, sourceMode: "frames" } }),
      { urls: { openai: "http://stub", gemini: "" }, codec: fakeCodec, fetchImpl, now: () => 1, random: () => 0, progress: () => {} },
    );
    const parts = form!.getAll("image[]") as File[];
    expect(parts.map((f) => f.name)).toEqual(["context.png", "target.png"]);
    expect(await parts[1].text()).toBe("1024x1024");
    expect(await parts[0].text()).toBe("1024x512");
    expect(form!.has("size")).toBe(false);
    expect(outcome.completeText).toBe("Complete (edited)! Cost: $0.011");
  });

  it("prepares the images in the AI image worker, moving their buffers there", async () => {
    const seen: string[] = [];
    const inProcessWorker: WorkerFactory = () => {
      const worker: WorkerLike = {
        onmessage: null,
        onerror: null,
        terminate() {},
        postMessage(message, transfer) {
          const request = message as { type: string; id: number; payload: { image: { data: Uint8ClampedArray } } };
          seen.push(`${request.type} moves ${transfer?.includes(request.payload.image.data.buffer) ? "its buffer" : "nothing"}`);
          const { answer } = handleAiImageRequest(request);
          queueMicrotask(() => worker.onmessage?.({ data: answer } as MessageEvent));
        },
      };
      return worker;
    };
    let form: FormData | null = null;
    const fetchImpl = async (_url: string, init?: RequestInit) => {
      form = init?.body as FormData;
      return json(200, { data: [{ b64_json: "QQ==" }] });
    };
    await runGeneration(
      request({ promptMode: "exact", enhance: false, autoRemoveBackground: true,
        inputImage: { url: "data:x", name: "t", width: 256, height: 128 },
        contextSheet: { url: "data:y", width: 256, height: 128, spriteCount: 4, sourceMode: "frames" } }),
      { urls: { openai: "http://stub", gemini: "" }, codec: fakeCodec, fetchImpl, now: () => 1, random: () => 0, progress: () => {}, pixels: workerPixelOps(inProcessWorker) },
    );
    expect(seen).toEqual(["prepareEdit moves its buffer", "prepareReference moves its buffer", "removeBackground moves its buffer"]);
    const parts = form!.getAll("image[]") as File[];
    expect(await parts[1].text()).toBe("1024x1024");
    expect(await parts[0].text()).toBe("1024x512");
  });

  it("refuses a blank prompt and a missing key before any request", async () => {
    const fetchImpl = vi.fn();
    const deps = { urls: { openai: "", gemini: "" }, codec: fakeCodec, fetchImpl, now: () => 1, random: () => 0, progress: () => {} };
    await expect(runGeneration(request({ prompt: "  " }), deps)).rejects.toThrow("Please enter a prompt");
    await expect(runGeneration(request({ provider: "gemini", apiKey: "" }), deps)).rejects.toThrow("Please enter your Gemini API key");
    expect(fetchImpl).not.toHaveBeenCalled();
  });
});

describe("Gemini answers", () => {
  const ctx = (status: number, body: unknown) => ({
    apiKey: "gm-secret",
    baseUrl: "http://g",
    fetchImpl: async () => json(status, body),
  });
  const req = { model: "gemini-3-pro-image-preview", prompt: "p", images: [], aspectRatio: "1:1", imageSize: "4K" };

  it.each([
    [429, {}, "⚠️ Rate limit exceeded. Please wait a moment and try again."],
    [403, { error: { message: "key gm-secret invalid" } }, "🔑 Invalid API key or insufficient permissions."],
    [400, { error: { message: "blocked: SAFETY" } }, GEMINI_SAFETY_TEXT],
    [400, { error: { message: "bad field" } }, "bad field"],
    [500, {}, "Gemini API error: 500"],
    [500, { error: { message: "echo gm-secret" } }, "echo ***"],
  ])("status %i gives its text", async (status, body, text) => {
    await expect(geminiGenerate(ctx(status, body), req)).rejects.toThrow(text);
  });

  it.each([
    [{ error: { message: "quota" } }, "quota"],
    [{ candidates: [] }, "No response from Gemini API. The request may have been blocked."],
    [{ candidates: [{ finishReason: "SAFETY", content: { parts: [] } }] }, "Generation failed. Reason: SAFETY"],
    [{ candidates: [{ finishReason: "STOP", content: { parts: [{ text: "I cannot" }] } }] }, "Model response: I cannot"],
    [{ candidates: [{ finishReason: "STOP", content: { parts: [] } }] }, "No image data in Gemini response"],
  ])("%o fails with its reason", (body, text) => expect(() => geminiImageOf(body)).toThrow(text));

  it("takes the first inline image and keeps the key out of error texts", async () => {
    expect(geminiImageOf({ candidates: [{ finishReason: "STOP", content: { parts: [{ text: "x" }, { inlineData: { data: "IMG" } }] } }] })).toBe("IMG");
    expect(withoutKey("GET http://g/v1beta/models?key=abc failed", "abc")).toBe("GET http://g/v1beta/models?key=*** failed");
    const failing = { apiKey: "gm-secret", baseUrl: "http://g", fetchImpl: async (url: string) => { throw new TypeError(`cannot reach ${url}`); } };
    await expect(geminiGenerate(failing, req)).rejects.toThrow(/key=\*\*\*/);
  });
});
