// The level of a pop-out page: asks the main window for its state, builds the archive index when
// needed, loads the level the main window shows and follows "MAP_LOADED" and "MAP_UNLOADED".
import { useEffect, useRef, useState } from "react";
import { useMapViewerStore } from "../services/mapViewerStore";
import { getMapName, getMapPath, initPaletteSync, onSyncMessage, sendSyncMessage } from "../windows/paletteSync";
import type { LoadedLevel } from "./levelFiles";
import { loadPopoutLevel, popoutStart, reloadsOnMapLoaded } from "./popoutPage";

export interface PopoutLevelState {
  level: LoadedLevel | null;
  step: string | null;
  error: string | null;
  lastMapName: string | null;
}

export function usePopoutLevel(withObjects: boolean): PopoutLevelState {
  const viewer = useMapViewerStore();
  const [level, setLevel] = useState<LoadedLevel | null>(null);
  const [step, setStep] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const shown = useRef<string | null>(null);
  const started = useRef(false);
  const building = useRef(false);
  const indexReady = !viewer.isIndexing && viewer.zpkIndex.size > 0;

  const load = async (path: string) => {
    shown.current = path;
    setError(null);
    try {
      setLevel(await loadPopoutLevel(path, withObjects, setStep));
    } catch (err) {
      setError(err instanceof Error ? err.message : String(err));
    } finally {
      setStep(null);
    }
  };

  useEffect(() => {
    initPaletteSync();
    sendSyncMessage({ type: "REQUEST_SYNC" });
  }, []);

  useEffect(() => {
    const start = popoutStart(viewer.bloDirectory, { size: viewer.zpkIndex.size, isIndexing: viewer.isIndexing, indexBuilt: viewer.indexBuilt });
    if (start.kind === "error") {
      setError(start.text);
      return;
    }
    if (start.kind === "buildIndex" && !building.current) {
      building.current = true;
      setStep("Building ZPK index...");
      void viewer.buildZpkIndex(viewer.bloDirectory).finally(() => setStep(null));
      return;
    }
    if (start.kind === "ready" && !started.current) {
      started.current = true;
      const path = getMapPath();
      if (path) void load(path);
    }
    // follows the index state only
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [viewer.bloDirectory, viewer.zpkIndex, viewer.isIndexing, viewer.indexBuilt]);

  useEffect(() => onSyncMessage((m) => {
    if (m.type === "MAP_LOADED") {
      const path = (m.payload as { path?: string } | null)?.path;
      if (reloadsOnMapLoaded(path, shown.current, indexReady) && path) void load(path);
    } else if (m.type === "MAP_UNLOADED") {
      shown.current = null;
      setLevel(null);
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }), [indexReady]);

  return { level, step, error, lastMapName: getMapName() };
}
