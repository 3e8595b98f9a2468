// The AI director's run model: reading a run folder's files, the runs list, the shown
// artifact and its view mode, inbox lines and the pending messages.

export type PhaseStatus = "pending" | "running" | "awaiting-human" | "done" | "failed";
export type ViewMode = "plain" | "side" | "blink" | "slider";

export interface Recipe {
  title: string;
  phases: Array<{ id: string; title: string }>;
}

export interface Artifact {
  id: string;
  kind: "image" | "text" | "file";
  path: string;
  label?: string;
  note?: string;
  compareWith?: string;
  compareLabel?: string;
}

export interface RunState {
  title?: string;
  updatedAt?: string;
  awaiting?: { phaseId: string; prompt: string; options: string[] };
  log: Array<{ who: "claude" | "human" | "system"; text: string }>;
  phases: Array<{ id: string; status: PhaseStatus }>;
  artifacts: Artifact[];
  focus?: { artifactId?: string; mode?: ViewMode; caption?: string };
  ledger?: { calls: number; spentUsd: number };
}

export interface DirectorFiles {
  readText(path: string): Promise<string>;
  appendText(path: string, text: string): Promise<void>;
  listDirs(path: string): Promise<string[]>;
  join(...parts: string[]): string;
}

/** Parses "state.json"; a file caught mid-rewrite fails here and the next poll tries again. */
export function parseState(text: string): RunState {
  const raw = JSON.parse(text);
  if (!raw || typeof raw !== "object") throw new Error("state.json is not an object");
  return {
    ...raw,
    log: Array.isArray(raw.log) ? raw.log : [],
    phases: Array.isArray(raw.phases) ? raw.phases : [],
    artifacts: Array.isArray(raw.artifacts) ? raw.artifacts : [],
  };
}

export interface RunSummary {
  dir: string;
  name: string;
  title: string;
  updatedAt: string;
  awaiting: boolean;
}

export async function listRuns(root: string, files: DirectorFiles): Promise<RunSummary[]> {
  const runs: RunSummary[] = [];
  for (const name of await files.listDirs(root)) {
    const dir = files.join(root, name);
    try {
      const state = parseState(await files.readText(files.join(dir, "state.json")));
      runs.push({ dir, name, title: state.title || name, updatedAt: state.updatedAt ?? "", awaiting: !!state.awaiting });
    } catch {
      // not a run, or being rewritten: it shows up on a later listing
    }
  }
  return runs.sort((a, b) => (a.updatedAt < b.updatedAt ? 1 : a.updatedAt > b.updatedAt ? -1 : 0));
}

export type InboxEntry = { ts: string; type: "chat"; text: string } | { ts: string; type: "decision"; phaseId: string; choice: string };

export const inboxLine = (entry: InboxEntry) => `${JSON.stringify(entry)}\n`;

/** A chat message as the inbox gets it: trimmed, or nothing when blank. */
export function chatEntry(text: string, now: Date): InboxEntry | null {
  const trimmed = text.trim();
  return trimmed ? { ts: now.toISOString(), type: "chat", text: trimmed } : null;
}

/** Pending messages that the agent has not yet copied into the log as "human" entries. */
export function stillPending(pending: string[], state: RunState | null): string[] {
  if (!state) return pending;
  const logged = new Set(state.log.filter((l) => l.who === "human").map((l) => l.text));
  return pending.filter((p) => !logged.has(p));
}

export const stripArtifacts = (state: RunState | null) => (state?.artifacts ?? []).filter((a) => a.kind !== "file");

export interface Selection {
  following: boolean;
  manualId: string | null;
}

export function shownArtifact(state: RunState | null, sel: Selection): Artifact | null {
  const strip = stripArtifacts(state);
  if (!strip.length) return null;
  if (sel.following) return strip.find((a) => a.id === state?.focus?.artifactId) ?? strip[strip.length - 1];
  return strip.find((a) => a.id === sel.manualId) ?? strip[strip.length - 1];
}

/** ArrowLeft/ArrowRight: the previous or next artifact, clamped; following turns off. */
export function stepArtifact(state: RunState | null, sel: Selection, delta: number): Selection {
  const strip = stripArtifacts(state);
  if (!strip.length) return sel;
  const current = shownArtifact(state, sel);
  const at = Math.max(0, strip.findIndex((a) => a.id === current?.id));
  const next = Math.min(strip.length - 1, Math.max(0, at + delta));
  return { following: false, manualId: strip[next].id };
}

export function viewMode(state: RunState | null, artifact: Artifact | null, override: ViewMode | null): ViewMode {
  if (override) return override;
  if (artifact && state?.focus?.artifactId === artifact.id && state.focus.mode) return state.focus.mode;
  return artifact?.compareWith ? "slider" : "plain";
}

export function caption(state: RunState | null, artifact: Artifact | null, following: boolean): string {
  if (following) {
    if (state?.focus?.caption) return state.focus.caption;
    const lastClaude = [...(state?.log ?? [])].reverse().find((l) => l.who === "claude");
    return lastClaude?.text ?? "";
  }
  return artifact?.note || artifact?.label || "";
}

export const isLive = (state: RunState | null, now: number) =>
  !!state?.updatedAt && now - Date.parse(state.updatedAt) < 20_000;

export function relativeTime(iso: string, now: number): string {
  const seconds = (now - Date.parse(iso)) / 1000;
  if (!Number.isFinite(seconds) || seconds < 60) return "just now";
  if (seconds < 3600) return `${Math.round(seconds / 60)}m ago`;
  if (seconds < 86400) return `${Math.round(seconds / 3600)}h ago`;
  return `${Math.round(seconds / 86400)}d ago`;
}

/** The save dialog's proposal: the label with odd characters replaced, plus the file's extension. */
export function proposedSaveName(artifact: Artifact): string {
  const base = (artifact.label || artifact.id).replace(/[^A-Za-z0-9_.-]+/g, "_");
  const ext = /\.([A-Za-z0-9]+)$/.exec(artifact.path)?.[1] ?? "png";
  return `${base}.${ext}`;
}

export const clampDivider = (percent: number) => Math.min(98, Math.max(2, percent));

/** One poll of an open run: the recipe until it once succeeds, then the state. */
export async function pollRun(
  dir: string,
  files: DirectorFiles,
  recipe: Recipe | null,
): Promise<{ recipe: Recipe | null; state: RunState | null; error: string | null }> {
  let nextRecipe = recipe;
  if (!nextRecipe) {
    try {
      nextRecipe = JSON.parse(await files.readText(files.join(dir, "recipe.json")));
    } catch {
      nextRecipe = null;
    }
  }
  try {
    const state = parseState(await files.readText(files.join(dir, "state.json")));
    return { recipe: nextRecipe, state, error: null };
  } catch (err) {
    return { recipe: nextRecipe, state: null, error: err instanceof Error ? err.message : String(err) };
  }
}
