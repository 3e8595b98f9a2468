// The AI generator's side panels: keys, saved-prompt manager, queue and the gallery.

import { useState } from "react";
import { openUrl } from "../../ipc/shellApi";
import { aiGeneratorStore, useAiGenerator, type GeneratedImage } from "./aiGeneratorStore";
import { cancelPending, clearDone, retryFailed } from "./aiQueue";
import { aiServiceUrls, validateGeminiKey, validateOpenaiKey } from "./openaiService";
import { fixSeams, saveImage, sendToConverter, sendToImageTools, startQueue, useAsInput } from "./generatorActions";
import { TILED_STYLES } from "./aiTables";

const store = aiGeneratorStore;

export function KeyPanel(props: { onClose: () => void }) {
  const [openai, setOpenai] = useState("");
  const [gemini, setGemini] = useState("");
  const [message, setMessage] = useState<string | null>(null);
  const save = async () => {
    setMessage(null);
    const urls = await aiServiceUrls();
    for (const [provider, key, label] of [["openai", openai.trim(), "OpenAI"], ["gemini", gemini.trim(), "Gemini"]] as const) {
      if (!key) continue;
      const valid =
        provider === "openai"
          ? await validateOpenaiKey({ apiKey: key, baseUrl: urls.openai })
          : await validateGeminiKey({ apiKey: key, baseUrl: urls.gemini });
      if (!valid) {
        setMessage(`Invalid ${label} API key. Please check and try again.`);
        return;
      }
      await store.getState().saveKey(provider, key);
    }
    setOpenai("");
    setGemini("");
    props.onClose();
  };
  return (
    <div className="card-neon mb-4 p-4" data-testid="ai-key-panel">
      <h3 className="mb-2 text-cyan-300">🔑 API Keys</h3>
      <p className="mb-2 text-xs text-gray-400">Your own keys; they are kept protected for your user account, never in the page's storage.</p>
      <label className="mb-2 block text-sm">
        OpenAI API key
        <input className="input-neon w-full" type="password" aria-label="OpenAI API key" value={openai} onChange={(e) => setOpenai(e.target.value)} />
      </label>
      <label className="mb-2 block text-sm">
        Gemini API key
        <input className="input-neon w-full" type="password" aria-label="Gemini API key" value={gemini} onChange={(e) => setGemini(e.target.value)} />
      </label>
      {message && <p className="mb-2 text-sm text-red-400">{message}</p>}
      <div className="flex flex-wrap gap-2 text-sm">
        <button type="button" className="btn-neon" onClick={save}>Save Keys</button>
        <button type="button" className="btn-neon" onClick={props.onClose}>Close</button>
        <button type="button" className="underline" onClick={() => openUrl("https://platform.openai.com/api-keys")}>Get an OpenAI key</button>
        <button type="button" className="underline" onClick={() => openUrl("https://aistudio.google.com/apikey")}>Get a Gemini key</button>
        <button type="button" className="underline" onClick={() => openUrl("https://platform.openai.com/usage")}>OpenAI usage</button>
      </div>
    </div>
  );
}

export function PromptManager(props: { onClose: () => void }) {
  const prompts = useAiGenerator((s) => s.savedPrompts);
  const selected = useAiGenerator((s) => s.selectedSavedPromptId);
  const [editing, setEditing] = useState<string | null>(null);
  const [name, setName] = useState("");
  const [text, setText] = useState("");
  const [isSystem, setIsSystem] = useState(true);
  const current = prompts.find((p) => p.id === editing);
  const submit = () => {
    if (!name.trim() || !text.trim()) return;
    if (current) store.getState().updateSavedPrompt(current.id, { name: name.trim(), prompt: text, isSystemPrompt: isSystem });
    else store.getState().addSavedPrompt({ name, prompt: text, isSystemPrompt: isSystem });
    setEditing(null);
    setName("");
    setText("");
  };
  return (
    <div role="dialog" aria-label="Manage Saved Prompts" className="card-neon mb-4 grid grid-cols-2 gap-4 p-4">
      <div>
        <h3 className="mb-2 text-cyan-300">Saved Prompts ({prompts.length})</h3>
        {prompts.map((p) => (
          <div key={p.id} className="mb-2 border-b border-gray-700 pb-2 text-sm">
            <strong>{p.name}</strong>
            {p.isSystemPrompt && <span className="ml-1 text-xs text-cyan-400">System</span>}
            {p.id.startsWith("default-") && <span className="ml-1 text-xs text-yellow-400">Default</span>}
            {p.id === selected && <span className="ml-1 text-xs text-green-400">Active</span>}
            <p className="text-xs text-gray-400">{p.prompt.slice(0, 300)}</p>
            <button type="button" className="mr-2 text-xs underline" onClick={() => { setEditing(p.id); setName(p.name); setText(p.prompt); setIsSystem(p.isSystemPrompt); }}>Edit</button>
            {!p.id.startsWith("default-") && p.id !== "floor-tile-enhancement" && (
              <button type="button" className="text-xs text-red-400 underline" onClick={() => window.confirm(`Delete "${p.name}"?`) && store.getState().deleteSavedPrompt(p.id)}>Delete</button>
            )}
          </div>
        ))}
      </div>
      <div>
        <h3 className="mb-2 text-cyan-300">{current ? `Edit: ${current.name}` : "Add New Prompt"}</h3>
        <label className="block text-sm">Name<input className="input-neon w-full" placeholder="e.g., My Custom Enhancement" value={name} onChange={(e) => setName(e.target.value)} /></label>
        <label className="block text-sm">Prompt Text<textarea className="input-neon h-32 w-full" value={text} onChange={(e) => setText(e.target.value)} /></label>
        <label className="block text-sm"><input type="checkbox" checked={isSystem} onChange={(e) => setIsSystem(e.target.checked)} /> System prompt for enhancement</label>
        <button type="button" className="btn-neon mt-2 mr-2" onClick={submit}>Save</button>
        <button type="button" className="btn-neon mt-2" onClick={props.onClose}>Close</button>
      </div>
    </div>
  );
}

export function QueuePanel() {
  const queue = useAiGenerator((s) => s.queue);
  const running = useAiGenerator((s) => s.isQueueProcessing);
  const limit = useAiGenerator((s) => s.maxParallelJobs);
  const failed = queue.filter((q) => q.status === "failed").length;
  if (!queue.length) return null;
  return (
    <div className="card-neon mb-4 p-3" data-testid="ai-queue">
      <div className="mb-2 flex flex-wrap items-center gap-2 text-sm">
        <span>Queue ({queue.length})</span>
        <select className="input-neon" aria-label="Parallel jobs" value={limit} onChange={(e) => store.getState().setMaxParallelJobs(Number(e.target.value))}>
          {[1, 2, 3].map((n) => <option key={n} value={n}>{n}</option>)}
        </select>
        <button type="button" className="btn-neon" disabled={running} onClick={() => void startQueue()}>Start</button>
        <button type="button" className="btn-neon" onClick={() => cancelPending(store)}>⏹️ Cancel Pending</button>
        {failed > 0 && <button type="button" className="btn-neon" onClick={() => retryFailed(store)}>🔄 Retry Failed ({failed})</button>}
        <button type="button" className="btn-neon" onClick={() => clearDone(store)}>🧹 Clear Done</button>
        <button type="button" className="btn-neon" onClick={() => store.getState().clearQueue()}>🗑️ Clear All</button>
      </div>
      <ul className="text-xs">
        {queue.map((q) => (
          <li key={q.id} data-status={q.status}>
            {q.inputImage?.name ?? q.prompt.slice(0, 40)} — {q.status} {q.error ? `: ${q.error}` : q.progress}
          </li>
        ))}
      </ul>
    </div>
  );
}

function Tiled(props: { url: string; centred: boolean }) {
  return (
    <div
      className="h-64 w-64"
      style={{
        backgroundImage: `url(${props.url})`,
        backgroundSize: "25% 25%",
        backgroundPosition: props.centred ? "12.5% 12.5%" : "0 0",
        imageRendering: "pixelated",
      }}
    />
  );
}

function GalleryItem(props: { image: GeneratedImage; onStatus: (s: string) => void }) {
  const { image } = props;
  const [tiled, setTiled] = useState(TILED_STYLES.has(image.style) || image.id.endsWith("-fixed"));
  const [centred, setCentred] = useState(false);
  return (
    <div className="card-neon p-2" data-testid="ai-generated-image">
      {tiled ? <Tiled url={image.imageUrl} centred={centred} /> : <img src={image.imageUrl} alt={image.originalPrompt} className="h-64 w-64 object-contain" />}
      <p className="truncate text-xs text-gray-400">{image.originalPrompt}</p>
      <div className="mt-1 flex flex-wrap gap-1 text-xs">
        <button type="button" className="btn-neon" onClick={async () => props.onStatus(await saveImage(image))}>💾 Save</button>
        <button type="button" className="btn-neon" onClick={() => void sendToConverter(image)}>⚡ Auto-Convert to ZPK</button>
        <button type="button" className="btn-neon" onClick={() => void fixSeams(image)}>Auto-fix seams</button>
        <button type="button" className="btn-neon" onClick={() => setTiled(!tiled)}>4×4</button>
        <button type="button" className="btn-neon" onClick={() => setCentred(!centred)}>✚ center</button>
        <button type="button" className="btn-neon" title="Send to Image Tools for background removal and object separation" onClick={() => sendToImageTools(image)}>✂️ Clip</button>
        <button type="button" className="btn-neon" title="Use this image as input for image-to-image editing" onClick={() => useAsInput(image)}>↩️ Input</button>
      </div>
    </div>
  );
}

export function Gallery() {
  const images = useAiGenerator((s) => s.generatedImages);
  const [status, setStatus] = useState("");
  return (
    <div>
      {status && <p className="mb-2 text-sm" data-testid="ai-save-status">{status}</p>}
      <div className="grid grid-cols-[repeat(auto-fill,minmax(17rem,1fr))] gap-3">
        {images.map((img) => <GalleryItem key={img.id} image={img} onStatus={setStatus} />)}
      </div>
    </div>
  );
}
