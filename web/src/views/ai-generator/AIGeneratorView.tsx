// The "ai-generator" view: prompt, images and options on the left, review, queue and the
// gallery on the right. Work is done by generatorActions; this file only lays it out.

import { useEffect, useState } from "react";
import { GEMINI_ASPECT_RATIOS, GEMINI_IMAGE_SIZES, MODELS, STYLE_PRESETS, formatCost, modelKind, type Provider } from "./aiTables";
import { aiGeneratorStore, useAiGenerator } from "./aiGeneratorStore";
import { generate, loadStyleReferences, queueAllFrames, queueCurrent, upscaleContextSheet } from "./generatorActions";
import { preparedSizeText } from "./generation";
import { Gallery, KeyPanel, PromptManager, QueuePanel } from "./GeneratorPanels";

const store = aiGeneratorStore;

function Header(props: { onKeys: () => void }) {
  const provider = useAiGenerator((s) => s.selectedProvider);
  const model = useAiGenerator((s) => s.selectedModel);
  const usage = useAiGenerator((s) => s.usageStats);
  return (
    <header className="mb-4 flex flex-wrap items-center gap-3">
      <h1 className="text-glow text-2xl text-cyan-300">Sprite Upscaler</h1>
      <select className="input-neon" aria-label="Provider" value={provider} onChange={(e) => store.getState().setSelectedProvider(e.target.value as Provider)}>
        <option value="openai">OpenAI</option>
        <option value="gemini">Gemini</option>
      </select>
      <select className="input-neon" aria-label="Model" value={model} onChange={(e) => store.getState().setSelectedModel(e.target.value)}>
        {MODELS.filter((m) => m.provider === provider).map((m) => <option key={m.id} value={m.id}>{m.name}</option>)}
      </select>
      <span className="text-sm text-gray-300">Session: ${formatCost(usage.sessionCost)} ({usage.sessionGenerations})</span>
      <span className="text-sm text-gray-300">Total: ${usage.totalCost.toFixed(2)} ({usage.totalGenerations})</span>
      <button type="button" className="btn-neon text-sm" onClick={props.onKeys}>🔑 Keys</button>
    </header>
  );
}

function PromptSettings(props: { onManage: () => void }) {
  const mode = useAiGenerator((s) => s.promptMode);
  const prompts = useAiGenerator((s) => s.savedPrompts);
  const selectedId = useAiGenerator((s) => s.selectedSavedPromptId);
  const chosen = prompts.find((p) => p.id === selectedId);
  return (
    <div className="mb-3 text-sm">
      <h3 className="text-cyan-300">Prompt Settings</h3>
      <label className="mr-3"><input type="radio" checked={mode === "enhanced"} onChange={() => store.getState().setPromptMode("enhanced")} /> Enhanced</label>
      <label><input type="radio" checked={mode === "exact"} onChange={() => store.getState().setPromptMode("exact")} /> Exact</label>
      {mode === "exact" ? (
        <p className="text-xs text-gray-400">Your prompt will be sent directly to the AI without any modification. Use this when you want precise control over the generation.</p>
      ) : (
        <div>
          <select className="input-neon" aria-label="Enhancement prompt" value={selectedId ?? ""} onChange={(e) => store.getState().setSelectedSavedPromptId(e.target.value || null)}>
            <option value="">Built-in</option>
            {prompts.filter((p) => p.isSystemPrompt).map((p) => <option key={p.id} value={p.id}>{p.name}</option>)}
          </select>
          <button type="button" className="ml-2 underline" onClick={props.onManage}>Manage Prompts</button>
          {chosen && <p className="text-xs text-gray-400">{chosen.prompt.slice(0, 200)}</p>}
        </div>
      )}
    </div>
  );
}

function Review(props: { onGenerate: () => void }) {
  const staging = useAiGenerator((s) => s.stagingData);
  if (!staging) return null;
  return (
    <div className="card-neon mb-4 p-3" data-testid="ai-review">
      <h3 className="text-cyan-300">Review before generating</h3>
      <div className="flex gap-2">
        {staging.referenceUrls.map((u, i) => <img key={i} src={u} alt={`reference ${i + 1}`} className="h-24 w-24 object-contain" />)}
        {staging.contextSheetUrl && <img src={staging.contextSheetUrl} alt="context sheet" className="h-24 w-24 object-contain" />}
        <img src={staging.preparedImageUrl} alt="target" className="h-24 w-24 object-contain" />
      </div>
      <p className="text-xs text-gray-400">{preparedSizeText(staging.preparedSize, staging.factor)}</p>
      <p className="text-xs text-gray-400">✏️ You can edit this prompt before generating</p>
      <textarea
        className="input-neon h-32 w-full text-sm"
        aria-label="Enhanced prompt"
        value={staging.enhancedPrompt}
        onChange={(e) => store.getState().setStagingData({ ...staging, enhancedPrompt: e.target.value, promptEdited: true })}
      />
      <button type="button" className="btn-neon-magenta mr-2" onClick={props.onGenerate}>Generate</button>
      <button type="button" className="btn-neon" onClick={() => store.getState().setStagingData(null)}>Cancel</button>
    </div>
  );
}

export default function AIGeneratorView() {
  const s = useAiGenerator((st) => st);
  const [showKeys, setShowKeys] = useState(false);
  const [showManager, setShowManager] = useState(false);
  const [transparent, setTransparent] = useState(false);
  const [autoRemove, setAutoRemove] = useState(false);
  const [references, setReferences] = useState<string[]>([]);
  const [status, setStatus] = useState("");

  useEffect(() => {
    if (store.getState().keysLoaded) return;
    void store.getState().loadKeys().then(() => {
      const st = store.getState();
      if (!st.apiKey && !st.geminiApiKey) setShowKeys(true);
    });
  }, []);

  const flags = { transparent, autoRemoveBackground: autoRemove, references };
  const onGenerate = () => void generate(flags, () => setShowKeys(true));
  const run = (task: () => Promise<string>) => task().then(setStatus, (err) => store.getState().setError(err instanceof Error ? err.message : String(err)));
  const isGemini = s.selectedProvider === "gemini";
  const pro = modelKind(s.selectedModel) === "gemini-pro";

  return (
    <div className="p-6 text-gray-100">
      <Header onKeys={() => setShowKeys(true)} />
      {showKeys && <KeyPanel onClose={() => setShowKeys(false)} />}
      {showManager && <PromptManager onClose={() => setShowManager(false)} />}
      <div className="grid grid-cols-1 gap-4 lg:grid-cols-[24rem_1fr]">
        <section className="card-neon p-4">
          <textarea className="input-neon mb-2 h-28 w-full" aria-label="Prompt" placeholder="Describe the asset…" value={s.prompt} onChange={(e) => s.setPrompt(e.target.value)} />
          <label className="mb-2 block text-sm">
            Style
            <select className="input-neon w-full" aria-label="Style" value={s.selectedStyle} onChange={(e) => s.setSelectedStyle(e.target.value)}>
              {STYLE_PRESETS.map((p) => <option key={p.id} value={p.id}>{p.name}</option>)}
            </select>
          </label>
          {!isGemini && <PromptSettings onManage={() => setShowManager(true)} />}
          {!isGemini || !pro ? (
            <div className="mb-2 flex gap-2 text-sm">
              <select className="input-neon" aria-label="Size" value={s.selectedSize} onChange={(e) => s.setSelectedSize(e.target.value)}>
                {["1024x1024", "1536x1024", "1024x1536", "auto"].map((v) => <option key={v}>{v}</option>)}
              </select>
              <select className="input-neon" aria-label="Quality" value={s.selectedQuality} onChange={(e) => s.setSelectedQuality(e.target.value)}>
                {["low", "medium", "high"].map((v) => <option key={v}>{v}</option>)}
              </select>
            </div>
          ) : (
            <div className="mb-2 flex gap-2 text-sm">
              <select className="input-neon" aria-label="Aspect ratio" value={s.geminiAspectRatio} onChange={(e) => s.setGeminiAspectRatio(e.target.value)}>
                {GEMINI_ASPECT_RATIOS.map((v) => <option key={v}>{v}</option>)}
              </select>
              <select className="input-neon" aria-label="Resolution" value={s.geminiImageSize} onChange={(e) => s.setGeminiImageSize(e.target.value)}>
                {GEMINI_IMAGE_SIZES.map((v) => <option key={v}>{v}</option>)}
              </select>
            </div>
          )}
          <div className="mb-2 space-y-1 text-sm">
            <label className="block"><input type="checkbox" checked={transparent} onChange={(e) => setTransparent(e.target.checked)} /> 🔳 Transparent BG</label>
            <label className="block"><input type="checkbox" checked={s.seamlessMode} onChange={(e) => s.setSeamlessMode(e.target.checked)} /> Seamless</label>
            <label className="block"><input type="checkbox" checked={autoRemove} onChange={(e) => setAutoRemove(e.target.checked)} /> 🔧 Auto-remove background (software method, fallback if AI transparency quality is poor)</label>
            <label className="block"><input type="checkbox" checked={s.enableReviewBeforeGenerate} onChange={(e) => s.setEnableReviewBeforeGenerate(e.target.checked)} /> Review before generating</label>
            <label className="block"><input type="checkbox" checked={s.autoConvertEnabled} onChange={(e) => s.setAutoConvertEnabled(e.target.checked)} /> Auto-convert</label>
            <label className="block">
              Save scale
              <select className="input-neon ml-2" aria-label="Save scale" value={s.outputScale} onChange={(e) => s.setOutputScale(Number(e.target.value))}>
                {[1, 2, 4, 8].map((v) => <option key={v} value={v}>{v}x</option>)}
              </select>
            </label>
          </div>
          {s.inputImage && (
            <div className="mb-2 text-sm" data-testid="ai-input-image" data-frame={s.inputImage.sourceFrameIndex ?? ""}>
              <img src={s.inputImage.url} alt={s.inputImage.name} className="h-24 w-24 object-contain" style={{ imageRendering: "pixelated" }} />
              <p>{s.inputImage.name} ({s.inputImage.width}×{s.inputImage.height})</p>
              <button type="button" className="underline" onClick={() => run(async () => { setReferences(await loadStyleReferences(references)); return ""; })}>➕ Add Style References (match existing upscaled assets)</button>
              {references.length > 0 && <p className="text-xs">{references.length} style reference(s)</p>}
              <button type="button" className="ml-2 underline" onClick={() => s.setInputImage(null)}>Clear</button>
            </div>
          )}
          {s.contextSheet && (
            <div className="mb-2 text-sm" data-testid="ai-context-sheet">
              <label className="block"><input type="checkbox" checked={s.includeContextSheet} onChange={(e) => s.setIncludeContextSheet(e.target.checked)} /> Send context sheet</label>
              {s.includeContextSheet ? <img src={s.contextSheet.url} alt="context sheet" className="h-32 object-contain" /> : <p className="text-yellow-400">⚠️ Disabled - AI will only see the target sprite</p>}
              <p className="text-xs">{s.contextSheet.spriteCount} sprites · {s.contextSheet.width}×{s.contextSheet.height}</p>
              {s.contextSheet.sourceMode === "frames" && s.contextSheet.spriteCount > 1 && (
                <button type="button" className="btn-neon mr-2 text-xs" onClick={() => run(queueAllFrames)}>Queue All Frames</button>
              )}
              <button type="button" className="btn-neon text-xs" onClick={() => run(upscaleContextSheet)}>✨ Upscale Context Sheet</button>
              {s.upscaledContextSheet && (
                <button type="button" className="btn-neon ml-2 text-xs" onClick={() => s.setMasterContextSheet(s.upscaledContextSheet)}>Use upscaled sheet for batches</button>
              )}
            </div>
          )}
          <div className="mb-2 text-sm">
            <h3 className="text-cyan-300">📊 Context Source Preference</h3>
            {([
              ["auto", "Uses frames if ZPK has multiple, otherwise uses sibling ZPK files"],
              ["frames", "Use all frames from the same ZPK (great for tilesets with multiple angles)"],
              ["siblings", "Use other ZPK files from the same BLO (shows different sprite types)"],
            ] as const).map(([id, text]) => (
              <label key={id} className="block text-xs"><input type="radio" checked={s.preferredContextMode === id} onChange={() => s.setPreferredContextMode(id)} /> {id}: {text}</label>
            ))}
          </div>
          <div className="flex flex-wrap gap-2">
            <button type="button" className="btn-neon-magenta" disabled={s.isGenerating || s.isEnhancing} onClick={onGenerate}>
              {s.inputImage ? "🌟 Generate" : "🎨 Generate"}
            </button>
            <button type="button" className="btn-neon" onClick={queueCurrent}>📋 +Queue</button>
          </div>
          {s.generationProgress && <p className="mt-2 text-sm text-cyan-200" data-testid="ai-progress">{s.generationProgress}</p>}
          {s.error && <p className="mt-2 text-sm text-red-400" data-testid="ai-error">{s.error}</p>}
          {status && <p className="mt-2 text-sm text-green-300">{status}</p>}
        </section>
        <section>
          <Review onGenerate={onGenerate} />
          <QueuePanel />
          <Gallery />
        </section>
      </div>
    </div>
  );
}
