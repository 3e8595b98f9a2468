// The "palette" window: the sprite palette alone, following the level the main window shows.
import { usePopoutLevel, type PopoutLevelState } from "../levelViewer/usePopoutLevel";
import { ZPKPalettePanel } from "../levelViewer/ZPKPalettePanel";
import { closePaletteWindow } from "../windows/windows";

export function PopoutStatus({ state }: { state: PopoutLevelState }) {
  if (state.step) return <div className="flex h-full items-center justify-center gap-2 text-cyan-200"><span className="animate-spin">⟳</span>{state.step}</div>;
  if (state.error) return <div className="p-4 text-red-300"><div className="font-semibold">Error Loading Map</div><div>{state.error}</div></div>;
  return (
    <div className="flex h-full flex-col items-center justify-center gap-1 text-gray-300">
      <div className="text-lg">No Map Loaded</div>
      <div>Load a map in the main window first</div>
      {state.lastMapName && <div className="text-gray-500">Last map: {state.lastMapName}</div>}
    </div>
  );
}

export default function PaletteOnlyView() {
  const state = usePopoutLevel(true);
  const level = state.level;
  return (
    <div className="h-screen bg-[#0a0a0f] text-gray-100">
      {level ? (
        <ZPKPalettePanel
          isPopout
          level={level.data}
          levelName={level.name}
          levelPath={level.path}
          floorSprites={level.floorSprites}
          objectSprites={level.objectSprites}
          physicsZpk={level.physicsZpk}
          visionZpk={level.visionZpk}
          onPopoutChange={(open) => !open && void closePaletteWindow()}
        />
      ) : (
        <PopoutStatus state={state} />
      )}
    </div>
  );
}
