// "Palette Editor": the game's character and vehicle sprites in team colours, animated, on a
// strip of 20 or a 1024 x 1024 stage of eight directions, saved as PNG snapshots and recordings.
import { useEffect, useMemo, useRef, useState } from "react";
import { formatTeamColorLine, parseTeamColorLine } from "../../formats/teamColorLine";
import { VehicleType, parseVehicleFile, type Vehicle } from "../../formats/veh";
import { ZPKParser, type ZpkSprite } from "../../formats/zpk";
import { parseZoneSettings, type ZoneTeam } from "../../formats/zoneCfg";
import * as dialog from "../../ipc/plugins/dialog";
import { invoke } from "../../ipc/transport";
import { errorText } from "../../lib/errorText";
import { patchWebmDuration } from "../../lib/webmDuration";
import { DEFAULT_PALETTE_RANGES, type PaletteRanges } from "../../render/paletteRecolor";
import { STAGE_LAYOUTS, STAGE_SIZE, type StageLayout } from "../../render/paletteStage";
import { deleteAt, extractBloEntryChecked, pickOpenFile, pickSaveFile, readTextAt, writeBinaryAt } from "../../services/fileAccess";
import {
  VehicleSpriteCache, characterArchiveCandidates, firstSprite, vehicleMainGraphic, vehicleStageGraphic, type StageKind,
} from "../../services/paletteSprites";
import { saveRecording } from "../../services/recordingSave";
import { useAppStore } from "../../stores/useAppStore";
import { drawStage, drawStrip, frameCount, recordCanvas, webmRecorderType, type Look } from "./paletteDraw";

const BACKGROUNDS: [string, string][] = [["Sage Green", "#4a5d4a"], ["Dark Blue", "#1a1a2e"], ["Magenta", "#8b2a5c"], ["Gray", "#404040"], ["Black", "#000000"]];
const ZOOMS = [0.5, 0.75, 1, 1.5, 2];
const STRIP = 20;
const deps = { extract: extractBloEntryChecked, warn: (t: string) => console.warn(t) };
const vehicleCache = new VehicleSpriteCache(deps);
const folderOf = (p: string) => p.slice(0, Math.max(p.lastIndexOf("/"), p.lastIndexOf("\\")));
const teamColours = (t: ZoneTeam | undefined): (number | null)[] =>
  t?.colors ? t.colors.map((c) => (c.r << 16) | (c.g << 8) | c.b) : [null, null, null];
const toHex = (c: number | null) => "#" + (c ?? 0x808080).toString(16).padStart(6, "0");

export default function PaletteView() {
  const manSetting = useAppStore((s) => s.bundledManBloPath);
  const install = useAppStore((s) => s.morvaskInstallPath);
  const [status, setStatus] = useState("");
  const [character, setCharacter] = useState<{ sprite: ZpkSprite; archive: string } | null>(null);
  const [zoneFolder, setZoneFolder] = useState<string | null>(null);
  const [teams, setTeams] = useState<ZoneTeam[]>([]);
  const [team, setTeam] = useState(0);
  const [vehicles, setVehicles] = useState<Vehicle[]>([]);
  const [selected, setSelected] = useState(0);
  const [showAll, setShowAll] = useState(false);
  const [colors, setColors] = useState<(number | null)[]>([null, null, null]);
  const [line, setLine] = useState(formatTeamColorLine([null, null, null]));
  const [ranges, setRanges] = useState<PaletteRanges>(DEFAULT_PALETTE_RANGES);
  const [hsv, setHsv] = useState({ hue: 0, saturation: 0, value: 0 });
  const [playing, setPlaying] = useState(true);
  const [tick, setTick] = useState(0);
  const [row, setRow] = useState(0);
  const [stage, setStage] = useState(false);
  const [layout, setLayout] = useState<StageLayout>("grid");
  const [angles, setAngles] = useState(16);
  const [dwell, setDwell] = useState(2);
  const [kind, setKind] = useState<StageKind>("walking");
  const [background, setBackground] = useState(BACKGROUNDS[0][1]);
  const [zoom, setZoom] = useState(2);
  const [recording, setRecording] = useState(false);
  const [strip, setStrip] = useState<ZpkSprite[]>([]);
  const [stageSprite, setStageSprite] = useState<ZpkSprite | null>(null);
  const canvas = useRef<HTMLCanvasElement>(null);
  const recorderType = useMemo(webmRecorderType, []);

  // The character sprite: the first archive that yields "gfx00000.zpk".
  useEffect(() => {
    const candidates = characterArchiveCandidates(manSetting, install, zoneFolder);
    if (candidates.length === 0) return setStatus("No man.blo path. Download assets or set Morvask path in Settings.");
    let stale = false;
    void (async () => {
      for (const archive of candidates) {
        const sprite = await firstSprite([archive], ["gfx00000.zpk"], deps);
        if (stale) return;
        if (sprite) return (setCharacter({ sprite, archive }), setStatus(`Character sprite from ${archive}`));
      }
      setStatus("Could not find man.blo.");
    })();
    return () => {
      stale = true;
    };
  }, [manSetting, install, zoneFolder]);

  const shown = useMemo(() => {
    const list = showAll ? vehicles : vehicles.filter((v) => v.type === VehicleType.Dependent);
    if (list.length === 0) return [];
    const start = Math.max(0, list.indexOf(vehicles[selected]));
    return Array.from({ length: Math.min(STRIP, list.length) }, (_, i) => list[(start + i) % list.length]);
  }, [vehicles, selected, showAll]);
  const current = vehicles[selected];

  // The strip's sprites; a vehicle without one (archive "None" or not found) shows the character.
  useEffect(() => {
    let stale = false;
    void (async () => {
      if (!character) return;
      if (shown.length === 0) return setStrip([character.sprite]);
      const sprites = await Promise.all(shown.map(async (v) => {
        const g = vehicleMainGraphic(v);
        return (g && (await vehicleCache.load(g, zoneFolder, character.archive, install))) || character.sprite;
      }));
      if (!stale) setStrip(sprites);
    })();
    return () => {
      stale = true;
    };
  }, [shown, character, zoneFolder, install]);

  // The stage sprite of the chosen kind.
  useEffect(() => {
    let stale = false;
    void (async () => {
      if (!character) return;
      if (!current) {
        const entry = kind === "stopped" ? "gfx00001.zpk" : kind === "death" ? "gfx00005.zpk" : "gfx00000.zpk";
        const sprite = await firstSprite([character.archive], [entry], deps);
        return void (!stale && setStageSprite(sprite ?? character.sprite));
      }
      const g = vehicleStageGraphic(current, kind);
      const sprite = g ? await vehicleCache.load(g, zoneFolder, character.archive, install) : null;
      if (!stale) setStageSprite(sprite ?? character.sprite);
    })();
    return () => {
      stale = true;
    };
  }, [current, kind, character, zoneFolder, install]);

  // Team colours apply to the foot-soldier kinds; the others show their own shift only.
  const vehicleHsv = (v: Vehicle | undefined) => (vehicleMainGraphic(v ?? ({} as Vehicle))?.hsv ?? null);
  const look: Look = {
    colors: !current || current.type === VehicleType.Dependent ? colors : [null, null, null],
    hsv, ranges,
  };

  const lead = stage ? stageSprite : strip[0];
  const animationMs = lead?.header.animationTime || 100;
  useEffect(() => {
    if (!playing) return;
    const id = setInterval(() => setTick((t) => t + 1), stage && layout === "solo" ? 1000 / 30 : animationMs);
    return () => clearInterval(id);
  }, [playing, animationMs, stage, layout]);

  useEffect(() => {
    const ctx = canvas.current?.getContext("2d");
    if (!ctx || !lead) return;
    const column = tick % frameCount(lead);
    if (stage && stageSprite) {
      drawStage(ctx, {
        layout, background, sprite: stageSprite, look, column, soloStep: tick, angles, dwell,
        teamName: teams[team]?.name || "Primary", vehicleName: current?.name ?? "",
      });
    } else drawStrip(ctx, strip, look, row, column, zoom);
  });

  const applyTeam = (index: number) => {
    setTeam(index);
    const c = teamColours(teams[index]);
    setColors(c);
    setLine(formatTeamColorLine(c));
  };
  const selectVehicle = (index: number) => {
    setSelected(index);
    const shift = vehicleHsv(vehicles[index]);
    if (shift) setHsv({ hue: shift.hue, saturation: shift.saturation, value: shift.value });
  };

  const loadZone = async () => {
    try {
      const path = await pickOpenFile({ title: "Select Zone CFG File", filterName: "Zone Config", extensions: ["cfg"] });
      if (!path) return;
      const zone = parseZoneSettings(await readTextAt(path));
      const folder = folderOf(path);
      setZoneFolder(folder);
      setTeams(zone.teams);
      const c = teamColours(zone.teams[0]);
      setTeam(0);
      setColors(c);
      setLine(formatTeamColorLine(c));
      const list = zone.veh_file ? parseVehicleFile(await readTextAt(`${folder}/${zone.veh_file}`)).vehicles : [];
      setVehicles(list);
      const first = Math.max(0, list.findIndex((v) => v.type === VehicleType.Dependent));
      setSelected(first);
      const shift = vehicleHsv(list[first]);
      if (shift) setHsv({ hue: shift.hue, saturation: shift.saturation, value: shift.value });
    } catch (err) {
      console.error("[PaletteView] Failed to load CFG:", err);
    }
  };

  const baseName = () => `${current?.name || "morvask"}_${kind === "walking" ? "walking" : kind}_${layout === "solo" ? "solo" : "8dir"}`;

  const snapshot = async () => {
    const c = canvas.current;
    if (!c) return;
    try {
      const path = await pickSaveFile({ title: "Save Snapshot", suggestedName: baseName() + ".png", filterName: "PNG Image", extensions: ["png"] });
      if (!path) return;
      const blob = await new Promise<Blob | null>((r) => c.toBlob(r, "image/png"));
      if (!blob) throw new Error("the stage could not be encoded");
      await writeBinaryAt(path, new Uint8Array(await blob.arrayBuffer()));
      useAppStore.getState().addSuccessMessage(`Saved ${path}`);
    } catch (err) {
      useAppStore.getState().addError("Failed to save snapshot: " + errorText(err));
    }
  };

  const seconds = layout === "solo" ? 14.5 : 6;
  const record = async () => {
    const c = canvas.current;
    if (!c || !recorderType) return;
    setRecording(true);
    setPlaying(true);
    try {
      const { bytes, elapsed } = await recordCanvas(c, seconds * 1000, recorderType);
      const webm = patchWebmDuration(bytes, elapsed);
      const path = await dialog.save({
        title: "Save Recording", defaultPath: baseName() + ".mp4",
        filters: [{ name: "MP4 Video", extensions: ["mp4"] }, { name: "WebM Video", extensions: ["webm"] }],
      });
      if (!path) return;
      const saved = await saveRecording(webm, path, {
        writeBinary: writeBinaryAt,
        convertToMp4: (webmPath, mp4Path) => invoke("convert_webm_to_mp4", { webmPath, mp4Path }),
        remove: deleteAt,
      });
      if (saved.notice) useAppStore.getState().addError(saved.notice);
      else useAppStore.getState().addSuccessMessage(`Saved ${saved.path}`);
    } catch (err) {
      useAppStore.getState().addError("Failed to save recording: " + errorText(err));
    } finally {
      setRecording(false);
    }
  };

  useEffect(() => {
    const key = (e: KeyboardEvent) => {
      if (e.target instanceof HTMLInputElement) return;
      if (e.key === "[" && teams.length) applyTeam((team + teams.length - 1) % teams.length);
      else if (e.key === "]" && teams.length) applyTeam((team + 1) % teams.length);
      else if (e.key === "," && vehicles.length) selectVehicle((selected + vehicles.length - 1) % vehicles.length);
      else if (e.key === "." && vehicles.length) selectVehicle((selected + 1) % vehicles.length);
      else if (e.key === " ") (e.preventDefault(), setPlaying((p) => !p));
    };
    window.addEventListener("keydown", key);
    return () => window.removeEventListener("keydown", key);
  });

  const setRange = (name: keyof PaletteRanges, field: "start" | "count", value: number) =>
    setRanges((r) => ({ ...r, [name]: { ...r[name], [field]: Math.max(0, Math.min(255, Math.round(value) || 0)) } }));
  const small = "btn-neon px-2 py-0.5 text-xs";

  return (
    <div className="flex h-full flex-col gap-3 p-4" data-view="palette">
      <h1 className="text-glow text-2xl font-bold text-cyan-300">Palette Editor</h1>
      <div className="text-xs text-gray-400" data-testid="palette-status">{status}</div>
      <div className="flex flex-wrap items-center gap-2 text-sm">
        <button type="button" className={small} onClick={() => void loadZone()}>Select Zone CFG File</button>
        {teams.length > 0 && (
          <select className="input-neon px-1" value={team} aria-label="Team" onChange={(e) => applyTeam(Number(e.target.value))}>
            {teams.map((t, i) => <option key={t.id} value={i}>{t.name}</option>)}
          </select>
        )}
        {vehicles.length > 0 && (
          <select className="input-neon px-1" value={selected} aria-label="Class" onChange={(e) => selectVehicle(Number(e.target.value))}>
            {vehicles.map((v, i) => <option key={`${v.id}-${i}`} value={i}>{v.name}</option>)}
          </select>
        )}
        <label className="flex items-center gap-1 text-xs"><input type="checkbox" checked={showAll} onChange={(e) => setShowAll(e.target.checked)} /> Show all vehicle types</label>
      </div>
      <div className="flex flex-wrap items-center gap-2 text-xs">
        {colors.map((c, i) => (
          <input key={i} type="color" aria-label={`Team colour ${i + 1}`} value={toHex(c)} onChange={(e) => {
            const next = [...colors];
            next[i] = parseInt(e.target.value.slice(1), 16);
            setColors(next);
            setLine(formatTeamColorLine(next));
          }} />
        ))}
        <input className="input-neon w-80 px-1 font-mono" aria-label="Colors line" value={line} onChange={(e) => {
          setLine(e.target.value);
          const parsed = parseTeamColorLine(e.target.value);
          if (parsed) setColors(parsed);
        }} />
        {(["primary", "secondary", "tertiary", "hue"] as const).map((name) => (
          <span key={name} className="flex items-center gap-1">
            {name}
            <input type="number" className="input-neon w-12 px-1" aria-label={`${name} start`} value={ranges[name].start} onChange={(e) => setRange(name, "start", Number(e.target.value))} />
            <input type="number" className="input-neon w-12 px-1" aria-label={`${name} count`} value={ranges[name].count} onChange={(e) => setRange(name, "count", Number(e.target.value))} />
          </span>
        ))}
      </div>
      <div className="flex flex-wrap items-center gap-3 text-xs">
        {(["hue", "saturation", "value"] as const).map((k) => (
          <label key={k} className="flex items-center gap-1">
            {k} {hsv[k]}%
            <input type="range" min={-100} max={100} aria-label={`${k} shift`} value={hsv[k]} onChange={(e) => setHsv({ ...hsv, [k]: Number(e.target.value) })} />
          </label>
        ))}
        <button type="button" className={small} onClick={() => setPlaying((p) => !p)}>{playing ? "⏸ Pause" : "▶ Play"}</button>
        {!stage && (
          <label className="flex items-center gap-1">Row
            <input type="number" className="input-neon w-12 px-1" min={0} value={row} onChange={(e) => setRow(Math.max(0, Number(e.target.value) || 0))} />
          </label>
        )}
        <select className="input-neon px-1" aria-label="Zoom" value={zoom} onChange={(e) => setZoom(Number(e.target.value))}>
          {ZOOMS.map((z) => <option key={z} value={z}>{z}x</option>)}
        </select>
        <label className="flex items-center gap-1"><input type="checkbox" checked={stage} onChange={(e) => setStage(e.target.checked)} /> Stage</label>
      </div>
      {stage && (
        <div className="flex flex-wrap items-center gap-2 text-xs">
          <button type="button" className={small} onClick={() => setLayout(STAGE_LAYOUTS[(STAGE_LAYOUTS.indexOf(layout) + 1) % 3])}>Layout: {layout}</button>
          {layout === "solo" && (
            <>
              <select className="input-neon px-1" aria-label="Angles" value={angles} onChange={(e) => setAngles(Number(e.target.value))}>
                {[8, 16, 32, 64].map((a) => <option key={a} value={a}>{a} angles</option>)}
              </select>
              <select className="input-neon px-1" aria-label="Dwell" value={dwell} onChange={(e) => setDwell(Number(e.target.value))}>
                {[1, 2, 3].map((d) => <option key={d} value={d}>{d}x</option>)}
              </select>
            </>
          )}
          <select className="input-neon px-1" aria-label="Sprite kind" value={kind} onChange={(e) => setKind(e.target.value as StageKind)}>
            <option value="stopped">stopped</option><option value="walking">walking</option><option value="death">death</option>
          </select>
          <select className="input-neon px-1" aria-label="Background" value={background} onChange={(e) => setBackground(e.target.value)}>
            {BACKGROUNDS.map(([name, c]) => <option key={c} value={c}>{name}</option>)}
          </select>
          <button type="button" className={small} title="Save current frame as 1024x1024 PNG" onClick={() => void snapshot()}>📷 Snapshot</button>
          <button type="button" className={small} disabled={!recorderType || recording} onClick={() => void record()}
            title={recorderType ? `Record ${seconds}s of animation as WebM video` : "This web view has no WebM recorder"}>
            {!recorderType ? "Recording not available in this web view" : recording ? "⏺ Recording..." : "⏺ Record"}
          </button>
        </div>
      )}
      <canvas
        ref={canvas}
        data-testid="palette-canvas"
        width={stage ? STAGE_SIZE : 1400}
        height={stage ? STAGE_SIZE : 300}
        className="max-w-full self-start border border-cyan-900"
        style={{ imageRendering: "pixelated", maxHeight: stage ? 720 : undefined }}
      />
    </div>
  );
}
