// "Light Pixel Rendering Lab": a weapon's fire, projectile, trail and explosion in flight, side by
// side in four ways of turning light-band pixels into GPU textures.
import { Application } from "pixi.js";
import { useEffect, useMemo, useRef, useState } from "react";
import { parseItemFile } from "../../formats/itm";
import { ZPKParser } from "../../formats/zpk";
import { invoke } from "../../ipc/transport";
import { errorText } from "../../lib/errorText";
import { projectileItemsOf, subscribeProjectileItems, type ProjectileItem } from "../../render/gpu/projectileItems";
import { extractBloEntryChecked, pickOpenFile, readTextAt } from "../../services/fileAccess";
import { mapViewerStore } from "../../services/mapViewerStore";
import { LightLabScene, SLOTS, slotFrames, type LabSettings } from "./lightLabScene";

interface GraphicRef {
  blobName?: string;
  blobId?: string;
}

const isNone = (g: GraphicRef | undefined) => !g?.blobName || !g.blobId || g.blobName.trim().toLowerCase() === "none";

/** The archive of a graphic in the archive folder: name + ".blo", else the name as given. */
async function archiveOf(folder: string, name: string): Promise<string | null> {
  const base = `${folder.replace(/[\\/]+$/, "")}/${name}`;
  for (const path of /\.blo$/i.test(name) ? [base] : [base + ".blo", base]) {
    if (await invoke<boolean>("file_exists", { path }).catch(() => false)) return path;
  }
  return null;
}

export default function LightPixelLab() {
  const host = useRef<HTMLDivElement>(null);
  const scene = useRef<LightLabScene | null>(null);
  const [weapons, setWeapons] = useState<readonly ProjectileItem[]>([]);
  const [filter, setFilter] = useState("");
  const [message, setMessage] = useState("");
  const [lightAlpha, setLightAlpha] = useState(1);
  const [settings, setSettings] = useState<LabSettings>({ blend: "add", zoom: 4, background: "#3a5a2a", trails: 15, speed: 1, playing: true });
  const live = useRef(settings);
  live.current = settings;

  useEffect(() => subscribeProjectileItems(setWeapons), []);

  useEffect(() => {
    const app = new Application();
    let ready = false;
    let gone = false;
    app
      .init({ width: 900, height: 450, background: 0x1a1a2e, antialias: false, preference: ["webgl", "canvas"] })
      .then(() => {
        ready = true;
        if (gone) return app.destroy(true, { children: true });
        host.current?.appendChild(app.canvas);
        scene.current = new LightLabScene(app, () => live.current);
      })
      .catch((err) => setMessage("Renderer failed: " + errorText(err)));
    return () => {
      gone = true;
      scene.current = null;
      if (ready) app.destroy(true, { children: true });
    };
  }, []);

  const groups = useMemo(() => {
    const f = filter.trim().toLowerCase();
    const list = weapons.filter((w) => !f || w.name.toLowerCase().includes(f) || String(w.id).includes(f) || w.category.toLowerCase().includes(f));
    const sorted = [...list].sort((a, b) => (a.category || "Uncategorized").localeCompare(b.category || "Uncategorized") || a.name.localeCompare(b.name));
    const out = new Map<string, ProjectileItem[]>();
    for (const w of sorted) out.set(w.category || "Uncategorized", [...(out.get(w.category || "Uncategorized") ?? []), w]);
    return [...out];
  }, [weapons, filter]);

  const loadItm = async () => {
    try {
      const path = await pickOpenFile({ title: "Load .itm", filterName: "ITM Files", extensions: ["itm"] });
      if (!path) return;
      const name = path.split(/[\\/]/).pop() ?? path;
      const items = projectileItemsOf(parseItemFile(await readTextAt(path), path).items);
      setWeapons(items);
      setMessage(items.length === 0 ? `No projectile items in ${name}` : `Loaded ${items.length} items from ${name}`);
    } catch (err) {
      setMessage("ITM load failed: " + errorText(err));
    }
  };

  const loadWeapon = async (w: ProjectileItem) => {
    setMessage(`Loading ${w.name}...`);
    const folder = mapViewerStore.getState().bloDirectory;
    const slots: NonNullable<LightLabScene["slots"]> = {};
    for (const slot of SLOTS) {
      const g = w.graphics[slot] as GraphicRef | undefined;
      if (isNone(g)) continue;
      try {
        const archive = await archiveOf(folder, g!.blobName!);
        if (!archive) continue;
        const entry = /\.zpk$/i.test(g!.blobId!) ? g!.blobId! : `${g!.blobId}.zpk`;
        const sprite = ZPKParser.safeParse(await extractBloEntryChecked(archive, entry));
        if (sprite) slots[slot] = slotFrames(sprite, lightAlpha);
      } catch (err) {
        console.error(`[LightLab] ${slot} of ${w.name} failed:`, err);
      }
    }
    if (scene.current) scene.current.slots = slots;
    setMessage(`Loaded ${w.name} — ${Object.keys(slots).length} slots`);
  };

  const set = (fields: Partial<LabSettings>) => setSettings((s) => ({ ...s, ...fields }));
  return (
    <div className="flex h-full gap-3 p-4" data-view="light-lab">
      <div className="flex w-64 flex-col gap-2 text-xs">
        <h1 className="text-glow text-xl font-bold text-cyan-300">Light Pixel Rendering Lab</h1>
        <button type="button" className="btn-neon px-2 py-1" onClick={() => void loadItm()}>Load .itm</button>
        <div data-testid="light-lab-message" className="text-gray-300">{message}</div>
        <input className="input-neon px-1" placeholder="Filter" value={filter} onChange={(e) => setFilter(e.target.value)} />
        <div className="min-h-0 flex-1 overflow-auto" data-testid="weapon-list">
          {groups.map(([category, list]) => (
            <div key={category}>
              <div className="mt-1 font-semibold text-cyan-400">{category}</div>
              {list.map((w) => (
                <button key={w.id} type="button" className="block w-full truncate text-left hover:text-cyan-200" onClick={() => void loadWeapon(w)}>
                  {w.name} <span className="text-gray-500">#{w.id}</span>
                </button>
              ))}
            </div>
          ))}
        </div>
      </div>
      <div className="flex flex-col gap-2 text-xs">
        <div className="flex flex-wrap items-center gap-3">
          <label className="flex items-center gap-1">Light alpha
            <input type="range" min={0} max={200} value={Math.round(lightAlpha * 100)} onChange={(e) => setLightAlpha(Number(e.target.value) / 100)} />
          </label>
          <select className="input-neon px-1" aria-label="Blend" value={settings.blend} onChange={(e) => set({ blend: e.target.value as "add" | "normal" })}>
            <option value="add">add</option><option value="normal">normal</option>
          </select>
          <label className="flex items-center gap-1">Zoom <input type="number" className="input-neon w-12 px-1" min={1} max={12} value={settings.zoom} onChange={(e) => set({ zoom: Math.max(1, Number(e.target.value) || 1) })} /></label>
          <label className="flex items-center gap-1">Trails <input type="number" className="input-neon w-12 px-1" min={0} max={30} value={settings.trails} onChange={(e) => set({ trails: Math.min(30, Math.max(0, Number(e.target.value) || 0)) })} /></label>
          <label className="flex items-center gap-1">Speed <input type="number" className="input-neon w-12 px-1" min={0.1} step={0.1} value={settings.speed} onChange={(e) => set({ speed: Math.max(0.1, Number(e.target.value) || 1) })} /></label>
          <input type="color" aria-label="Background" value={settings.background} onChange={(e) => set({ background: e.target.value })} />
          <button type="button" className="btn-neon px-2" onClick={() => set({ playing: !settings.playing })}>{settings.playing ? "⏸" : "▶"}</button>
        </div>
        <div ref={host} data-testid="light-lab-canvas" />
      </div>
    </div>
  );
}
