// The playground while no zone is loaded: the zone entry (file dialog, recent zones, the
// launcher) or the loading stage, and the error of a failed entry.
import LauncherView from "../launcher/LauncherView";
import { CinematicLoadingScreen } from "./CinematicLoadingScreen";
import type { ZoneLoaderState } from "./zoneEntry";
import { fileNameOf } from "./zoneFiles";

export interface ZoneLauncherProps {
  loadState: ZoneLoaderState;
  stage: string;
  recent: readonly string[];
  onEnter(cfgPath: string): void;
  onPick(): void;
}

export function ZoneLauncher({ loadState, stage, recent, onEnter, onPick }: ZoneLauncherProps) {
  return (
    <div data-testid="playground-launcher" className="relative flex h-full flex-col gap-3 p-6 text-gray-100">
      <CinematicLoadingScreen active={loadState.loading} cfgPath={loadState.currentCfg ?? ""} />
      {loadState.loading ? (
        <div data-testid="playground-loading" className="relative z-[60] text-gray-300">
          {stage || "Loading..."} {fileNameOf(loadState.currentCfg ?? "")}
        </div>
      ) : (
        <button type="button" className="w-fit rounded bg-blue-700 px-3 py-1" onClick={onPick}>
          Load Zone Config
        </button>
      )}
      {loadState.error && (
        <div data-testid="playground-error" className="text-red-400">
          {loadState.error}
        </div>
      )}
      {recent.length > 0 && (
        <div>
          <h2 className="text-sm text-gray-400">Recent zones</h2>
          {recent.map((p) => (
            <button key={p} type="button" className="block text-left text-blue-300 hover:underline" onClick={() => onEnter(p)}>
              {fileNameOf(p)}
            </button>
          ))}
        </div>
      )}
      {!loadState.loading && <LauncherView recentZones={recent} />}
    </div>
  );
}
