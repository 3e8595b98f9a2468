// The editor's loading screen: while a compiled map opens, the arcade shows the load's phase,
// progress and time; when the load ends it says how long it took, counts down and hands over.
import { useEffect, useRef, useState } from "react";
import { useStore } from "zustand";
import { loadingStore } from "../stores/loadingStore";
import { ArcadeScreen } from "./ArcadeScreen";
import { useAssetLibrary } from "./assetLibrary";

export function loadedText(ms: number): string {
  return `Map loaded successfully in ${(ms / 1000).toFixed(1)}s`;
}

export function LoadingArcade() {
  const loadingMap = useAssetLibrary((s) => s.loadingMap);
  const loading = useStore(loadingStore, (s) => s);
  const [shown, setShown] = useState(false);
  const [done, setDone] = useState<string | null>(null);
  const [now, setNow] = useState(() => performance.now());
  const started = useRef(0);

  useEffect(() => {
    if (loadingMap) {
      started.current = performance.now();
      setDone(null);
      setShown(true);
    } else if (shown) setDone(loadedText(performance.now() - started.current));
  }, [loadingMap]); // eslint-disable-line react-hooks/exhaustive-deps

  useEffect(() => {
    if (!loadingMap) return;
    const timer = setInterval(() => setNow(performance.now()), 100);
    return () => clearInterval(timer);
  }, [loadingMap]);

  if (!shown) return null;
  const overall = loading.overallProgress;
  const phase = overall ? (overall.phases[overall.currentPhase] ?? "") : loading.message;
  return (
    <>
      <ArcadeScreen
        isLoading={loadingMap}
        loadingPhase={loading.phaseProgress?.label ?? phase}
        progress={loading.phaseProgress ?? { current: overall?.currentPhase ?? 0, total: overall?.totalPhases ?? 0 }}
        elapsedTime={Math.max(0, (now - started.current) / 1000)}
        onTransitionComplete={() => setShown(false)}
      />
      {done && (
        <div className="fixed left-1/2 top-8 z-[61] -translate-x-1/2 rounded bg-black/80 px-3 py-1 text-green-300" data-testid="map-load-done">
          {done}
        </div>
      )}
    </>
  );
}
