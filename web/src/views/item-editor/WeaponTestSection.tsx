// "Weapon Test": hosts the game client's playground on the selected weapon, started with the
// host's aim mode, rotate time and volume. While it is open, Escape closes its active tool panel or else the
// playground, and Ctrl+Z / Ctrl+Shift+Z / Ctrl+Y undo and redo item edits outside text inputs.
import { lazy, Suspense, useEffect, useState } from "react";
import type { Item } from "../../formats/itm";
import { itemEditorStore } from "../../stores/useDataEditorStores";
import { usePlaygroundStore } from "../../stores/useGameStores";
import { readSetting, writeSetting } from "../playground/playgroundSettings";
import { weaponTestKey } from "./weaponTestKeys";

const PlaygroundView = lazy(() => import("../playground/PlaygroundView"));

export const WEAPON_TEST_AIM_KEY = "itm_weapon_test_aim";
export const WEAPON_TEST_ROTATE_KEY = "itm_weapon_test_rotate_time";
export const WEAPON_TEST_VOLUME_KEY = "itm_weapon_test_volume";

const numberSetting = (key: string, fallback: number, lo: number, hi: number) => {
  const v = Number(readSetting(key, String(fallback)));
  return Number.isFinite(v) ? Math.min(hi, Math.max(lo, v)) : fallback;
};

export function WeaponTestSection({ item }: { item: Item }) {
  const open = usePlaygroundStore((s) => s.playgroundOpen);
  const [aim, setAim] = useState<"keyboard" | "mouse">(() => (readSetting(WEAPON_TEST_AIM_KEY, "keyboard") === "mouse" ? "mouse" : "keyboard"));
  const [rotateTime, setRotateTime] = useState(() => numberSetting(WEAPON_TEST_ROTATE_KEY, 250, 0, 2000));
  const [volume, setVolume] = useState(() => numberSetting(WEAPON_TEST_VOLUME_KEY, 50, 0, 100));

  const setOpen = (next: boolean) => usePlaygroundStore.getState().setPlaygroundOpen(next);
  const saveVolume = (v: number) => {
    setVolume(v);
    writeSetting(WEAPON_TEST_VOLUME_KEY, String(v));
  };

  useEffect(() => {
    if (!open) return;
    const onKey = (e: KeyboardEvent) => {
      const action = weaponTestKey(e, document.activeElement);
      if (!action) return;
      e.preventDefault();
      const playground = usePlaygroundStore.getState();
      if (action === "escape") {
        if (playground.playgroundPanels.activePanel) playground.closePanel();
        else playground.setPlaygroundOpen(false);
      } else if (action === "undo") itemEditorStore.getState().itemUndo();
      else itemEditorStore.getState().itemRedo();
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [open]);
  // Leaving the editor closes the playground it hosts.
  useEffect(() => () => usePlaygroundStore.getState().setPlaygroundOpen(false), []);

  return (
    <div className="flex flex-col gap-2" data-testid="weapon-test">
      <div className="flex flex-wrap items-center gap-2">
        <button className={open ? "btn-neon-magenta" : "btn-neon"} onClick={() => setOpen(!open)}>
          {open ? "Exit Playground" : "Playground"}
        </button>
        <span className="text-gray-400">{item.name} [{item.id}]</span>
        <label className="flex items-center gap-1">
          Aim
          <select className="input-neon" value={aim} onChange={(e) => {
              const next = e.target.value === "mouse" ? "mouse" : "keyboard";
              setAim(next);
              writeSetting(WEAPON_TEST_AIM_KEY, next);
            }}>
            <option value="keyboard">keyboard</option>
            <option value="mouse">mouse</option>
          </select>
        </label>
        <label className="flex items-center gap-1">
          Rotate time
          <input
            className="input-neon w-20"
            type="number"
            min={0}
            value={rotateTime}
            onChange={(e) => {
              const v = Number(e.target.value);
              if (!Number.isFinite(v) || v < 0 || v > 2000) return;
              setRotateTime(v);
              writeSetting(WEAPON_TEST_ROTATE_KEY, String(v));
            }}
          />
          ms
        </label>
        <label className="flex items-center gap-1">
          <button className="btn-neon px-1" title={volume === 0 ? "Unmute" : "Mute"} onClick={() => saveVolume(volume === 0 ? 50 : 0)}>
            {volume === 0 ? "🔇" : "🔊"}
          </button>
          <input type="range" min={0} max={100} value={volume} onChange={(e) => saveVolume(Number(e.target.value))} />
        </label>
      </div>
      {open && (
        <div className="relative h-[640px] overflow-hidden border border-cyan-900">
          <Suspense fallback={<p className="p-2 text-gray-500">Loading the playground…</p>}>
            <PlaygroundView host={{ aimMode: aim, rotateTimeMs: rotateTime, volume }} />
          </Suspense>
        </div>
      )}
    </div>
  );
}
