// Replays in the playground: F8 starts and stops a recording, Ctrl+F8 saves the last one,
// Ctrl+Shift+F8 loads a file and plays it in the game canvas.
import { useEffect, useRef } from "react";
import { stat } from "../../ipc/plugins/fs";
import type { GameHandle } from "../../play/gameHandle";
import { loadReplay, REPLAY_EXTENSION, REPLAY_FILTER_NAME, replayWorker, saveReplay, unpackInWorker, type ReplayFileDeps } from "../../play/replayFile";
import type { ReplayRecord } from "../../play/replayRecord";
import { pickOpenFile, pickSaveFile, readBinaryAt, writeBinaryAt } from "../../services/fileAccess";
import { MAX_REPLAY_FILE_BYTES } from "../../workers/replayImport";

export interface ReplayKeysEnv {
  enabled: boolean;
  game: () => GameHandle | null;
  zoneName: () => string;
  mapName: () => string;
  say: (text: string) => void;
}

export type ReplayKeyAction = "toggleRecording" | "save" | "load";

/** The replay action of a key: F8, Ctrl+F8 and Ctrl+Shift+F8 (Command counts as Ctrl). */
export function replayKeyAction(e: { code: string; ctrlKey: boolean; shiftKey: boolean; metaKey?: boolean; altKey?: boolean }): ReplayKeyAction | null {
  if (e.code !== "F8" || e.altKey) return null;
  const ctrl = e.ctrlKey || !!e.metaKey;
  if (!ctrl) return e.shiftKey ? null : "toggleRecording";
  return e.shiftKey ? "load" : "save";
}

export const replayFileDeps = (say: (text: string) => void): ReplayFileDeps => ({
  pickSave: (suggestedName) => pickSaveFile({ title: "Save Replay", suggestedName, filterName: REPLAY_FILTER_NAME, extensions: [REPLAY_EXTENSION] }),
  pickOpen: () => pickOpenFile({ title: "Load Replay", filterName: REPLAY_FILTER_NAME, extensions: [REPLAY_EXTENSION] }),
  write: writeBinaryAt,
  read: async (path) => {
    const info = await stat(path);
    if (!info.isFile) throw new Error("not a file");
    if (info.size > MAX_REPLAY_FILE_BYTES) throw new Error(`replay file is larger than ${MAX_REPLAY_FILE_BYTES} bytes`);
    return readBinaryAt(path);
  },
  unpack: (bytes) => unpackInWorker(bytes, replayWorker),
  say,
  log: (...parts) => console.error(...parts),
});

export function usePlaygroundReplays(env: ReplayKeysEnv) {
  const envRef = useRef(env);
  envRef.current = env;
  const last = useRef<ReplayRecord | null>(null);
  const busy = useRef(false);
  const recording = useRef(false);

  const actions = useRef({
    toggleRecording() {
      const { game, say, zoneName, mapName } = envRef.current;
      const g = game();
      if (!g) return;
      if (g.getReplayPlaybackEngine()) return say("Stop the replay before recording.");
      const stopped = g.stopRecording();
      if (stopped) {
        last.current = stopped;
        recording.current = false;
        say(`Replay recording stopped: ${stopped.header.totalTicks ?? 0} ticks (Ctrl+F8 to save)`);
      } else if (g.startRecording({ zoneName: zoneName(), mapName: mapName() })) {
        recording.current = true;
        say("Replay recording started (F8 to stop)");
      }
    },
    isRecording: () => recording.current,
    hasReplay: () => last.current !== null || recording.current,
    async save() {
      const { game, say, zoneName } = envRef.current;
      const stopped = game()?.stopRecording();
      if (stopped) last.current = stopped;
      recording.current = false;
      await saveReplay(last.current, zoneName(), new Date(), replayFileDeps(say));
    },
    async load() {
      const { game, say } = envRef.current;
      const record = await loadReplay(replayFileDeps(say));
      const g = game();
      if (!record || !g) return;
      g.stopPlayback();
      g.startPlayback(record);
    },
  }).current;

  useEffect(() => {
    if (!env.enabled) return;
    const onKey = (e: KeyboardEvent) => {
      const action = replayKeyAction(e);
      if (!action || e.repeat) return;
      e.preventDefault();
      if (action === "toggleRecording") return actions.toggleRecording();
      if (busy.current) return;
      busy.current = true;
      void actions[action]().finally(() => (busy.current = false));
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [env.enabled, actions]);

  return actions;
}
