// The AI generator's settings and results. Provider, model, saved prompts, prompt mode and
// usage totals survive restarts in local storage; the two service keys are kept by the back
// end ("ai_key_load"/"ai_key_save"), never in local storage.

import { createStore } from "zustand/vanilla";
import { useStore } from "zustand";
import { invoke } from "../../ipc/transport";
import { readJson, readText, removeSetting, writeSetting } from "../../stores/settingsStorage";
import { DEFAULT_MODEL, DEFAULT_SAVED_PROMPTS, randomSuffix, type Provider, type SavedPrompt } from "./aiTables";

export interface InputImage {
  url: string;
  name: string;
  width: number;
  height: number;
  sourceBloPath?: string;
  sourceZpkName?: string;
  sourceFrameIndex?: number;
  sourceTotalFrames?: number;
}

export interface VehicleSheetConfig {
  originalColumns: number;
  originalRows: number;
  sampledColumns: number;
  sampledRows: number;
  sampledRowIndices: number[];
  angleStep: number;
}

export interface ContextSheet {
  url: string;
  width: number;
  height: number;
  spriteCount: number;
  sourceMode: string;
  sourceBloPaths?: string | string[];
  sourceZpkName?: string;
  sourceFrameIndex?: number;
  description?: string;
  vehicleSheetConfig?: VehicleSheetConfig;
}

export interface GeneratedImage {
  id: string;
  originalPrompt: string;
  enhancedPrompt: string;
  imageUrl: string;
  size: string;
  quality: string;
  style: string;
  timestamp: number;
  cost: number;
  sourceBloPath?: string;
  sourceZpkName?: string;
  sourceFrameIndex?: number;
  sourceTotalFrames?: number;
}

export type QueueStatus = "pending" | "processing" | "completed" | "failed" | "cancelled";

export interface QueueItem {
  id: string;
  prompt: string;
  objectDescription?: string;
  inputImage: InputImage | null;
  contextSheet: ContextSheet | null;
  sourceBloPath?: string;
  sourceZpkName?: string;
  sourceFrameIndex?: number;
  sourceTotalFrames?: number;
  status: QueueStatus;
  progress: string;
  error: string | null;
  result: GeneratedImage | null;
  createdAt: number;
  startedAt: number | null;
  completedAt: number | null;
}

export interface UsageStats {
  totalCost: number;
  totalGenerations: number;
  totalEnhancements: number;
  sessionCost: number;
  sessionGenerations: number;
  sessionEnhancements: number;
}

export interface StagingData {
  preparedImageUrl: string;
  preparedSize: number;
  factor: number;
  referenceUrls: string[];
  contextSheetUrl: string | null;
  enhancedPrompt: string;
  originalPrompt: string;
  inputUrl: string;
  contextUrl: string | null;
  promptEdited: boolean;
}

export interface AiGeneratorState {
  apiKey: string;
  geminiApiKey: string;
  keysLoaded: boolean;
  selectedProvider: Provider;
  selectedModel: string;
  savedPrompts: SavedPrompt[];
  selectedSavedPromptId: string | null;
  promptMode: "exact" | "enhanced";
  usageStats: UsageStats;
  prompt: string;
  enhancedPrompt: string;
  selectedSize: string;
  selectedQuality: string;
  geminiAspectRatio: string;
  geminiImageSize: string;
  selectedStyle: string;
  inputImage: InputImage | null;
  contextSheet: ContextSheet | null;
  masterContextSheet: ContextSheet | null;
  upscaledContextSheet: ContextSheet | null;
  includeContextSheet: boolean;
  preferredContextMode: "auto" | "frames" | "siblings";
  enableReviewBeforeGenerate: boolean;
  stagingData: StagingData | null;
  enablePromptEnhancement: boolean;
  showEnhancedPrompt: boolean;
  autoConvertEnabled: boolean;
  outputFormat: string;
  outputScale: number;
  outputDirectory: string;
  seamlessMode: boolean;
  isEnhancing: boolean;
  isGenerating: boolean;
  generationProgress: string;
  error: string | null;
  generatedImages: GeneratedImage[];
  queue: QueueItem[];
  isQueueProcessing: boolean;
  maxParallelJobs: number;
}

type PlainSetters = {
  [K in keyof AiGeneratorState as `set${Capitalize<K & string>}`]: (value: AiGeneratorState[K]) => void;
};

export interface AiGeneratorActions extends PlainSetters {
  loadKeys(): Promise<void>;
  saveKey(provider: Provider, key: string): Promise<void>;
  addSavedPrompt(p: { name: string; prompt: string; isSystemPrompt: boolean }): string;
  updateSavedPrompt(id: string, patch: Partial<Pick<SavedPrompt, "name" | "prompt" | "isSystemPrompt">>): void;
  deleteSavedPrompt(id: string): void;
  addGeneratedImage(image: GeneratedImage): void;
  addCost(amount: number, isEnhancement: boolean): void;
  resetSessionStats(): void;
  addToQueue(item: NewQueueItem): string;
  addMultipleToQueue(items: NewQueueItem[]): string[];
  updateQueueItem(id: string, patch: Partial<QueueItem>): void;
  removeFromQueue(id: string): void;
  clearQueue(): void;
  getNextPendingItem(): QueueItem | null;
}

export type NewQueueItem = Pick<QueueItem, "prompt" | "inputImage" | "contextSheet"> &
  Partial<Pick<QueueItem, "objectDescription" | "sourceBloPath" | "sourceZpkName" | "sourceFrameIndex" | "sourceTotalFrames">>;

export type AiGeneratorStore = AiGeneratorState & AiGeneratorActions;

export interface StoreDeps {
  now: () => number;
  random: () => number;
  loadKey: (service: Provider) => Promise<string>;
  saveKey: (service: Provider, key: string) => Promise<void>;
}

const defaultDeps: StoreDeps = {
  now: () => Date.now(),
  random: Math.random,
  loadKey: (service) => invoke<string>("ai_key_load", { service }),
  saveKey: (service, key) => invoke<void>("ai_key_save", { service, key }),
};

const LEGACY_KEY_ENTRIES: Record<Provider, string> = { openai: "openai_api_key", gemini: "gemini_api_key" };

function persistJson(key: string, value: unknown) {
  const failure = writeSetting(key, JSON.stringify(value));
  if (failure) console.error(`[AIGenerator] failed to store ${key}`);
}

function readSavedPrompts(): SavedPrompt[] {
  const stored = readJson("ai_saved_prompts");
  if (!Array.isArray(stored)) return DEFAULT_SAVED_PROMPTS.map((p) => ({ ...p }));
  const valid = stored.filter(
    (p): p is SavedPrompt => p && typeof p.id === "string" && typeof p.name === "string" && typeof p.prompt === "string",
  );
  return valid.length ? valid : DEFAULT_SAVED_PROMPTS.map((p) => ({ ...p }));
}

function readUsage(): UsageStats {
  const stored = readJson("openai_usage_stats") as Partial<UsageStats> | undefined;
  const num = (v: unknown) => (typeof v === "number" && Number.isFinite(v) && v >= 0 ? v : 0);
  return {
    totalCost: num(stored?.totalCost),
    totalGenerations: num(stored?.totalGenerations),
    totalEnhancements: num(stored?.totalEnhancements),
    sessionCost: 0,
    sessionGenerations: 0,
    sessionEnhancements: 0,
  };
}

function initialState(): AiGeneratorState {
  const provider = readText("ai_provider", "openai");
  const mode = readText("prompt_mode", "enhanced");
  return {
    apiKey: "",
    geminiApiKey: "",
    keysLoaded: false,
    selectedProvider: provider === "gemini" ? "gemini" : "openai",
    selectedModel: readText("ai_model", "gpt-image-1"),
    savedPrompts: readSavedPrompts(),
    selectedSavedPromptId: readText("selected_saved_prompt_id", "default-enhancement"),
    promptMode: mode === "exact" ? "exact" : "enhanced",
    usageStats: readUsage(),
    prompt: "",
    enhancedPrompt: "",
    selectedSize: "1024x1024",
    selectedQuality: "high",
    geminiAspectRatio: "1:1",
    geminiImageSize: "4K",
    selectedStyle: "custom",
    inputImage: null,
    contextSheet: null,
    masterContextSheet: null,
    upscaledContextSheet: null,
    includeContextSheet: true,
    preferredContextMode: "auto",
    enableReviewBeforeGenerate: true,
    stagingData: null,
    enablePromptEnhancement: true,
    showEnhancedPrompt: true,
    autoConvertEnabled: false,
    outputFormat: "png",
    outputScale: 1,
    outputDirectory: "",
    seamlessMode: false,
    isEnhancing: false,
    isGenerating: false,
    generationProgress: "",
    error: null,
    generatedImages: [],
    queue: [],
    isQueueProcessing: false,
    maxParallelJobs: 1,
  };
}

const capitalize = (s: string) => s.charAt(0).toUpperCase() + s.slice(1);

export function createAiGeneratorStore(deps: StoreDeps = defaultDeps) {
  return createStore<AiGeneratorStore>()((set, get) => {
    const setters = {} as Record<string, (value: unknown) => void>;
    for (const field of Object.keys(initialState())) {
      setters[`set${capitalize(field)}`] = (value: unknown) => set({ [field]: value } as Partial<AiGeneratorState>);
    }
    const newQueueItem = (item: NewQueueItem): QueueItem => ({
      objectDescription: undefined,
      ...item,
      id: `queue-${deps.now()}-${randomSuffix(deps.random)}`,
      status: "pending",
      progress: "",
      error: null,
      result: null,
      createdAt: deps.now(),
      startedAt: null,
      completedAt: null,
    });

    return {
      ...initialState(),
      ...(setters as unknown as PlainSetters),

      setSelectedProvider(provider) {
        set({ selectedProvider: provider, selectedModel: DEFAULT_MODEL[provider] });
        writeSetting("ai_provider", provider);
        writeSetting("ai_model", DEFAULT_MODEL[provider]);
      },
      setSelectedModel(model) {
        set({ selectedModel: model });
        writeSetting("ai_model", model);
      },
      setPromptMode(mode) {
        set({ promptMode: mode });
        writeSetting("prompt_mode", mode);
      },
      setSelectedSavedPromptId(id) {
        set({ selectedSavedPromptId: id });
        if (id === null) removeSetting("selected_saved_prompt_id");
        else writeSetting("selected_saved_prompt_id", id);
      },
      setMaxParallelJobs(n) {
        set({ maxParallelJobs: Math.min(5, Math.max(1, Math.round(n) || 1)) });
      },
      setApiKey(key) {
        set({ apiKey: key });
      },
      setGeminiApiKey(key) {
        set({ geminiApiKey: key });
      },

      async loadKeys() {
        const load = async (provider: Provider): Promise<string> => {
          // A key left by an older version in local storage moves to the back end once.
          const legacy = readText(LEGACY_KEY_ENTRIES[provider], "").trim();
          if (legacy) {
            await deps.saveKey(provider, legacy);
            removeSetting(LEGACY_KEY_ENTRIES[provider]);
            return legacy;
          }
          return deps.loadKey(provider);
        };
        const [openai, gemini] = await Promise.all([
          load("openai").catch(() => ""),
          load("gemini").catch(() => ""),
        ]);
        set({ apiKey: openai, geminiApiKey: gemini, keysLoaded: true });
      },
      async saveKey(provider, key) {
        await deps.saveKey(provider, key.trim());
        set(provider === "openai" ? { apiKey: key.trim() } : { geminiApiKey: key.trim() });
      },

      addSavedPrompt(p) {
        const id = `prompt-${deps.now()}-${randomSuffix(deps.random)}`;
        const now = deps.now();
        const savedPrompts = [...get().savedPrompts, { id, name: p.name.trim(), prompt: p.prompt.trim(), isSystemPrompt: p.isSystemPrompt, createdAt: now, updatedAt: now }];
        set({ savedPrompts });
        persistJson("ai_saved_prompts", savedPrompts);
        return id;
      },
      updateSavedPrompt(id, patch) {
        const savedPrompts = get().savedPrompts.map((p) => (p.id === id ? { ...p, ...patch, updatedAt: deps.now() } : p));
        set({ savedPrompts });
        persistJson("ai_saved_prompts", savedPrompts);
      },
      deleteSavedPrompt(id) {
        const savedPrompts = get().savedPrompts.filter((p) => p.id !== id);
        set({ savedPrompts });
        persistJson("ai_saved_prompts", savedPrompts);
        if (get().selectedSavedPromptId === id) get().setSelectedSavedPromptId(null);
      },

      addGeneratedImage(image) {
        set({ generatedImages: [image, ...get().generatedImages].slice(0, 20) });
      },
      addCost(amount, isEnhancement) {
        const u = get().usageStats;
        const usageStats: UsageStats = {
          totalCost: u.totalCost + amount,
          sessionCost: u.sessionCost + amount,
          totalGenerations: u.totalGenerations + (isEnhancement ? 0 : 1),
          sessionGenerations: u.sessionGenerations + (isEnhancement ? 0 : 1),
          totalEnhancements: u.totalEnhancements + (isEnhancement ? 1 : 0),
          sessionEnhancements: u.sessionEnhancements + (isEnhancement ? 1 : 0),
        };
        set({ usageStats });
        persistJson("openai_usage_stats", {
          totalCost: usageStats.totalCost,
          totalGenerations: usageStats.totalGenerations,
          totalEnhancements: usageStats.totalEnhancements,
        });
      },
      resetSessionStats() {
        set({ usageStats: { ...get().usageStats, sessionCost: 0, sessionGenerations: 0, sessionEnhancements: 0 } });
      },

      addToQueue(item) {
        const entry = newQueueItem(item);
        set({ queue: [...get().queue, entry] });
        return entry.id;
      },
      addMultipleToQueue(items) {
        const entries = items.map(newQueueItem);
        set({ queue: [...get().queue, ...entries] });
        return entries.map((e) => e.id);
      },
      updateQueueItem(id, patch) {
        set({ queue: get().queue.map((q) => (q.id === id ? { ...q, ...patch } : q)) });
      },
      removeFromQueue(id) {
        set({ queue: get().queue.filter((q) => q.id !== id) });
      },
      clearQueue() {
        set({ queue: [] });
      },
      getNextPendingItem() {
        return get().queue.find((q) => q.status === "pending") ?? null;
      },
    };
  });
}

export type AiGeneratorStoreApi = ReturnType<typeof createAiGeneratorStore>;

export const aiGeneratorStore: AiGeneratorStoreApi = createAiGeneratorStore();

export function useAiGenerator<T>(selector: (s: AiGeneratorStore) => T): T {
  return useStore(aiGeneratorStore, selector);
}
