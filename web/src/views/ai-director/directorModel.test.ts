import { describe, expect, it } from "vitest";
import {
  caption, chatEntry, inboxLine, listRuns, pollRun, proposedSaveName, relativeTime, shownArtifact, stepArtifact, stillPending, viewMode,
  type DirectorFiles, type RunState,
} from "./directorModel";

function memoryFiles(files: Record<string, string>): DirectorFiles & { files: Record<string, string> } {
  return {
    files,
    readText: async (p) => {
      if (!(p in files)) throw new Error(`not found: ${p}`);
      return files[p];
    },
    appendText: async (p, t) => void (files[p] = (files[p] ?? "") + t),
    listDirs: async (root) => [...new Set(Object.keys(files).filter((k) => k.startsWith(`${root}/`)).map((k) => k.slice(root.length + 1).split("/")[0]))],
    join: (...parts) => parts.join("/"),
  };
}

const state = (patch: Partial<RunState> = {}): RunState => ({
  log: [], phases: [],
  artifacts: [
    { id: "a1", kind: "image", path: "/r/1.png", label: "first" },
    { id: "f", kind: "file", path: "/r/x.bin" },
    { id: "a2", kind: "image", path: "/r/2.png", label: "second", compareWith: "/r/0.png" },
  ],
  ...patch,
});

describe("run files", () => {
  it("recovers on the next poll after reading a truncated state.json", async () => {
    const fs = memoryFiles({ "/runs/r1/recipe.json": '{"title":"Crates","phases":[]}', "/runs/r1/state.json": '{"title":"Cr' });
    const first = await pollRun("/runs/r1", fs, null);
    expect(first.state).toBeNull();
    expect(first.error).toBeTruthy();
    expect(first.recipe?.title).toBe("Crates");
    fs.files["/runs/r1/state.json"] = '{"title":"Crates","updatedAt":"2026-01-01T00:00:00Z"}';
    const second = await pollRun("/runs/r1", fs, first.recipe);
    expect(second).toMatchObject({ error: null, state: { title: "Crates", artifacts: [] } });
  });

  it("lists readable runs newest first, titled by state or folder", async () => {
    const fs = memoryFiles({
      "/runs/old/state.json": '{"updatedAt":"2026-01-01T00:00:00Z"}',
      "/runs/new/state.json": '{"title":"New run","updatedAt":"2026-02-01T00:00:00Z","awaiting":{"phaseId":"p","prompt":"?","options":[]}}',
      "/runs/broken/state.json": "{",
      "/runs/empty/notes.txt": "",
    });
    expect(await listRuns("/runs", fs)).toEqual([
      { dir: "/runs/new", name: "new", title: "New run", updatedAt: "2026-02-01T00:00:00Z", awaiting: true },
      { dir: "/runs/old", name: "old", title: "old", updatedAt: "2026-01-01T00:00:00Z", awaiting: false },
    ]);
  });
});

describe("messages", () => {
  it("writes '  hi  ' to the inbox trimmed, and nothing for a blank message", () => {
    const entry = chatEntry("  hi  ", new Date("2026-03-04T05:06:07.000Z"));
    expect(inboxLine(entry!)).toBe('{"ts":"2026-03-04T05:06:07.000Z","type":"chat","text":"hi"}\n');
    expect(chatEntry("   ", new Date())).toBeNull();
  });

  it("a queued message stays pending until the log holds it as a human entry", () => {
    expect(stillPending(["hi", "[p1] yes"], state({ log: [{ who: "claude", text: "hi" }] }))).toEqual(["hi", "[p1] yes"]);
    expect(stillPending(["hi", "[p1] yes"], state({ log: [{ who: "human", text: "hi" }] }))).toEqual(["[p1] yes"]);
  });
});

describe("artifacts", () => {
  it("ArrowRight on the last artifact stays on it and turns following off", () => {
    const s = state();
    const following = { following: true, manualId: null };
    expect(shownArtifact(s, following)?.id).toBe("a2");
    const stepped = stepArtifact(s, following, 1);
    expect(stepped).toEqual({ following: false, manualId: "a2" });
    expect(stepArtifact(s, stepped, -1)).toEqual({ following: false, manualId: "a1" });
    expect(stepArtifact(s, { following: false, manualId: "a1" }, -1).manualId).toBe("a1");
  });

  it("follows the focus, picks the view mode and caption by the rules", () => {
    const s = state({ focus: { artifactId: "a1", mode: "blink", caption: "look" }, log: [{ who: "claude", text: "done" }] });
    const a1 = shownArtifact(s, { following: true, manualId: null });
    expect(a1?.id).toBe("a1");
    expect(viewMode(s, a1, null)).toBe("blink");
    expect(viewMode(s, s.artifacts[2], null)).toBe("slider");
    expect(viewMode(s, s.artifacts[0], "side")).toBe("side");
    expect(viewMode(state(), state().artifacts[0], null)).toBe("plain");
    expect(caption(s, a1, true)).toBe("look");
    expect(caption(state({ log: [{ who: "claude", text: "done" }] }), null, true)).toBe("done");
    expect(caption(s, s.artifacts[2], false)).toBe("second");
  });

  it("proposes a safe save name and tells relative times", () => {
    expect(proposedSaveName({ id: "x", kind: "image", path: "/r/out.webp", label: "Crate v2 / final!" })).toBe("Crate_v2_final_.webp");
    expect(proposedSaveName({ id: "x", kind: "image", path: "/r/out", label: "a" })).toBe("a.png");
    const now = Date.parse("2026-01-01T12:00:00Z");
    expect(relativeTime("2026-01-01T11:59:30Z", now)).toBe("just now");
    expect(relativeTime("2026-01-01T11:30:00Z", now)).toBe("30m ago");
    expect(relativeTime("2026-01-01T09:00:00Z", now)).toBe("3h ago");
    expect(relativeTime("2025-12-30T12:00:00Z", now)).toBe("2d ago");
  });
});
