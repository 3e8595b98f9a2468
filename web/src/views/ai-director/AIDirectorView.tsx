// The "ai-director" view: watches a recipe run that an outside agent writes into a folder,
// shows its phases and artifacts, and sends the user's messages and decisions back through
// the run's inbox file. It never calls an AI service itself.

import { useEffect, useMemo, useState } from "react";
import * as fs from "../../ipc/plugins/fs";
import { revealItemInDir } from "../../ipc/plugins/opener";
import { convertFileSrc } from "../../ipc/transport";
import { pickDirectory, pickSaveFile } from "../../services/fileAccess";
import { readText, writeSetting } from "../../stores/settingsStorage";
import { useAppStore } from "../../stores/useAppStore";
import {
  caption, chatEntry, clampDivider, inboxLine, isLive, listRuns, pollRun, proposedSaveName, relativeTime, shownArtifact,
  stepArtifact, stillPending, stripArtifacts, viewMode, type DirectorFiles, type Recipe, type RunState, type RunSummary, type ViewMode,
} from "./directorModel";

const files: DirectorFiles = {
  readText: (p) => fs.readTextFile(p),
  appendText: (p, t) => fs.writeTextFile(p, t, { append: true }),
  listDirs: async (root) => (await fs.readDir(root)).filter((e) => e.isDirectory).map((e) => e.name),
  join: (...parts) => parts.join("/").replace(/\/+/g, "/"),
};

const baseName = (p: string) => p.split(/[\\/]/).filter(Boolean).pop() ?? p;

export default function AIDirectorView() {
  const root = useAppStore((s) => s.aiDirectorRunsPath);
  const [runDir, setRunDir] = useState(() => readText("aiDirector.runDir", ""));
  const [recipe, setRecipe] = useState<Recipe | null>(null);
  const [state, setState] = useState<RunState | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [runs, setRuns] = useState<RunSummary[] | null>(null);
  const [picker, setPicker] = useState(false);
  const [selection, setSelection] = useState({ following: true, manualId: null as string | null });
  const [modeOverride, setModeOverride] = useState<ViewMode | null>(null);
  const [divider, setDivider] = useState(50);
  const [blink, setBlink] = useState(false);
  const [zoom, setZoom] = useState(0);
  const [transcript, setTranscript] = useState(false);
  const [draft, setDraft] = useState("");
  const [pending, setPending] = useState<string[]>([]);
  const [text, setText] = useState<string | null>(null);
  const [now, setNow] = useState(Date.now());

  const open = (dir: string) => {
    setRunDir(dir);
    writeSetting("aiDirector.runDir", dir);
    setRecipe(null);
    setState(null);
    setError(null);
    setSelection({ following: true, manualId: null });
    setModeOverride(null);
    setPicker(dir === "");
  };

  // The runs list, while no run is open or the open one fails.
  useEffect(() => {
    if (runDir && !error) return;
    let stopped = false;
    const tick = async () => {
      if (!root) return setRuns([]);
      try {
        const list = await listRuns(root, files);
        if (stopped) return;
        setRuns(list);
        if (!picker && list.length) open((list.find((r) => r.dir !== runDir) ?? list[0]).dir);
      } catch (err) {
        setError(err instanceof Error ? err.message : String(err));
      }
    };
    void tick();
    const timer = setInterval(tick, 4000);
    return () => ((stopped = true), clearInterval(timer));
  }, [root, runDir, error, picker]);

  // The open run, every 1200 ms.
  useEffect(() => {
    if (!runDir) return;
    let stopped = false;
    let currentRecipe = recipe;
    const tick = async () => {
      const polled = await pollRun(runDir, files, currentRecipe);
      if (stopped) return;
      currentRecipe = polled.recipe;
      setRecipe(polled.recipe);
      setNow(Date.now());
      if (polled.state) {
        setState(polled.state);
        setError(null);
        setPending((p) => stillPending(p, polled.state));
      } else setError(polled.error);
    };
    void tick();
    const timer = setInterval(tick, 1200);
    return () => ((stopped = true), clearInterval(timer));
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the recipe is carried inside the loop
  }, [runDir]);

  useEffect(() => {
    const timer = setInterval(() => setBlink((b) => !b), 650);
    return () => clearInterval(timer);
  }, []);

  const artifact = shownArtifact(state, selection);
  const mode = viewMode(state, artifact, modeOverride);
  const live = isLive(state, now);
  const version = `?v=${encodeURIComponent(state?.updatedAt ?? "")}`;
  const src = (p: string) => convertFileSrc(p) + version;

  useEffect(() => {
    if (artifact?.kind !== "text") return setText(null);
    fs.readTextFile(artifact.path).then(setText, (err) => setText(String(err)));
  }, [artifact?.kind, artifact?.path, state?.updatedAt]);

  const send = async (entry: ReturnType<typeof chatEntry>, shown: string) => {
    if (!entry || !runDir) return;
    setPending((p) => [...p, shown]);
    try {
      await files.appendText(files.join(runDir, "inbox.jsonl"), inboxLine(entry));
    } catch (err) {
      console.error("[director] inbox", err);
    }
  };

  const save = async () => {
    if (!artifact) return;
    try {
      const target = await pickSaveFile({ suggestedName: proposedSaveName(artifact) });
      if (target) await fs.copyFile(artifact.path, target);
    } catch (err) {
      console.error("[director] save", err);
    }
  };

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const t = e.target as HTMLElement | null;
      if (t && (t.tagName === "INPUT" || t.tagName === "TEXTAREA")) return;
      if (e.key === "ArrowLeft") setSelection((s) => stepArtifact(state, s, -1));
      else if (e.key === "ArrowRight") setSelection((s) => stepArtifact(state, s, 1));
      else if (e.key === "f") setSelection({ following: true, manualId: null });
      else if (e.key === "t") setTranscript((v) => !v);
      else if (e.key === "s") void save();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  });

  const strip = useMemo(() => stripArtifacts(state), [state]);

  if (!runDir || (error && !state)) {
    return (
      <div className="p-6 text-gray-100" data-testid="ai-director-picker">
        <h1 className="text-glow text-2xl text-cyan-300">AI Director</h1>
        <p className="mb-3 text-gray-400">a recipe run, watched live</p>
        {runs === null && <p>looking for runs…</p>}
        {runs?.length === 0 && <p>no runs yet — start one from a Claude session and it appears here</p>}
        {runs?.map((r) => (
          <button key={r.dir} type="button" className="btn-neon mb-2 block" onClick={() => open(r.dir)}>
            {r.title} — {r.awaiting ? "your call" : relativeTime(r.updatedAt, now)}
          </button>
        ))}
        <button type="button" className="btn-neon" onClick={async () => { const d = await pickDirectory(); if (d) open(d); }}>elsewhere…</button>
        {error && <p className="mt-2 text-red-400" data-testid="director-error">{error}</p>}
      </div>
    );
  }

  const imgStyle = { imageRendering: "pixelated" as const, height: zoom ? zoom * 128 : undefined, maxHeight: zoom ? undefined : "60vh" };
  const cycleZoom = () => setZoom((z) => (z === 0 ? 2 : z === 2 ? 4 : 0));
  return (
    <div className="p-6 text-gray-100" data-testid="ai-director">
      <header className="mb-3 flex flex-wrap items-center gap-3">
        <h1 className="text-glow text-2xl text-cyan-300">AI Director</h1>
        <span>{state?.title ?? recipe?.title ?? baseName(runDir)}</span>
        <span className="flex gap-1">
          {recipe?.phases.map((p) => {
            const status = state?.phases.find((s) => s.id === p.id)?.status ?? "pending";
            const colour = { done: "bg-green-500", running: "bg-cyan-400 animate-pulse", "awaiting-human": "bg-yellow-400", failed: "bg-red-500", pending: "bg-gray-600" }[status];
            return <span key={p.id} title={`${p.title} — ${status}`} className={`inline-block h-2 w-8 ${colour}`} />;
          })}
        </span>
        {state?.ledger && state.ledger.calls > 0 && <span>${state.ledger.spentUsd.toFixed(2)}</span>}
        <span className={live ? "text-green-400" : "text-gray-500"}>{live ? "live" : "idle"}</span>
        <button type="button" className="underline" onClick={() => setTranscript(!transcript)}>transcript</button>
        <button type="button" className="underline" onClick={() => open("")}>run</button>
      </header>
      {error && <p className="text-sm text-red-400" data-testid="director-error">{error}</p>}
      {state?.awaiting && (
        <div className="card-neon mb-3 p-3" data-testid="director-awaiting">
          <p>{state.awaiting.prompt}</p>
          {state.awaiting.options.map((o) => (
            <button key={o} type="button" className="btn-neon mr-2" onClick={() => void send({ ts: new Date().toISOString(), type: "decision", phaseId: state.awaiting!.phaseId, choice: o }, `[${state.awaiting!.phaseId}] ${o}`)}>{o}</button>
          ))}
        </div>
      )}
      {artifact && (
        <div className="mb-3" data-testid="director-artifact" data-artifact={artifact.id}>
          {artifact.kind === "text" ? (
            <pre className="max-h-[60vh] overflow-auto text-xs">{text}</pre>
          ) : mode === "side" && artifact.compareWith ? (
            <div className="flex gap-2">
              <figure><img src={src(artifact.compareWith)} alt="original" style={imgStyle} onClick={cycleZoom} /><figcaption>{artifact.compareLabel || "original"}</figcaption></figure>
              <figure><img src={src(artifact.path)} alt="restyled" style={imgStyle} onClick={cycleZoom} /><figcaption>restyled</figcaption></figure>
            </div>
          ) : mode === "blink" && artifact.compareWith ? (
            <figure><img src={src(blink ? artifact.compareWith : artifact.path)} alt="blink" style={imgStyle} onClick={cycleZoom} /><figcaption>{blink ? artifact.compareLabel || "original" : "restyled"}</figcaption></figure>
          ) : mode === "slider" && artifact.compareWith ? (
            <div className="relative inline-block" onPointerMove={(e) => {
              if (e.buttons !== 1) return;
              const r = e.currentTarget.getBoundingClientRect();
              setDivider(clampDivider(((e.clientX - r.left) / r.width) * 100));
            }}>
              <img src={src(artifact.compareWith)} alt="original" style={imgStyle} onClick={cycleZoom} />
              <img src={src(artifact.path)} alt="restyled" className="absolute left-0 top-0" style={{ ...imgStyle, clipPath: `inset(0 ${100 - divider}% 0 0)` }} />
            </div>
          ) : (
            <img src={src(artifact.path)} alt={artifact.label ?? artifact.id} style={imgStyle} onClick={cycleZoom} />
          )}
          <p className="text-sm text-gray-300" data-testid="director-caption">{caption(state, artifact, selection.following)}</p>
          <div className="flex gap-2 text-xs">
            {artifact.compareWith && (["plain", "side", "blink", "slider"] as const).map((m) => <button key={m} type="button" className="underline" onClick={() => setModeOverride(m)}>{m}</button>)}
            <button type="button" className="underline" onClick={() => void save()}>save</button>
            <button type="button" className="underline" onClick={() => revealItemInDir(artifact.path).catch((err) => console.error("[director] reveal", err))}>reveal</button>
            {!selection.following && <button type="button" className="underline" onClick={() => setSelection({ following: true, manualId: null })}>follow</button>}
          </div>
        </div>
      )}
      <div className="mb-3 flex gap-1 overflow-x-auto">
        {strip.map((a) => (
          <button key={a.id} type="button" className={a.id === artifact?.id ? "btn-neon-magenta text-xs" : "btn-neon text-xs"} onClick={() => setSelection({ following: false, manualId: a.id })}>{a.label ?? a.id}</button>
        ))}
      </div>
      {transcript && (
        <div className="card-neon p-3 text-sm" data-testid="director-transcript">
          {state?.log.map((l, i) => <p key={i}><b>{l.who === "claude" ? "claude" : l.who === "human" ? "you" : "·"}</b> {l.text}</p>)}
          {pending.map((p, i) => <p key={`p${i}`} data-testid="director-pending"><b>you</b> {p}{live ? "" : " · queued"}</p>)}
          <input
            className="input-neon mt-2 w-full"
            placeholder={live ? "tell claude…" : "tell claude… (queued until a driver attaches)"}
            value={draft}
            onChange={(e) => setDraft(e.target.value)}
            onKeyDown={(e) => {
              if (e.key !== "Enter") return;
              const entry = chatEntry(draft, new Date());
              if (entry && entry.type === "chat") void send(entry, entry.text);
              setDraft("");
            }}
          />
        </div>
      )}
    </div>
  );
}
