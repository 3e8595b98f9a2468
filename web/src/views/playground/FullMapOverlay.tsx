// The full-map overlay (F3): the level's picture with its export controls — physics overlay and
// shadow/light toggles, a dragged region or the whole map exported as a JPEG, with the progress modal.
import { useEffect, useRef, useState } from "react";
import { getThumbnail } from "../../services/thumbnailCache";
import { MINIMAP_KEY_PREFIX, type MapImageOptions, type MapImageProgress, type MapImageRequest } from "../../play/mapImageExport";
import { nextTeamJump, pictureSpot, teamCentres, viewCentredOn, type MapActor, type TeamCentre } from "../../hud/fullMap";
import { clampView, EXPORT_MODAL_CLOSE_MS, mapClick, regionFromDrag, WHEEL_STEP, zoomView, type MapClick, type Point } from "./fullMapRegion";

export interface FullMapOverlayProps {
  levelFile: string;
  tiles: { width: number; height: number };
  exportImage(request: MapImageRequest, progress: MapImageProgress, options: MapImageOptions): Promise<void> | void;
  onClose(): void;
  clickState(): { connected: boolean; spectating: boolean };
  onMapClick(click: MapClick): void;
  /** The living actors to draw, read every animation frame. */
  actors?: () => (MapActor & { colour: string })[];
  /** "T" moved the view to a team's centre (the camera follows while spectating). */
  onTeamJump?: (centre: TeamCentre) => void;
}

export function FullMapOverlay({ levelFile, tiles, exportImage, onClose, clickState, onMapClick, actors, onTeamJump }: FullMapOverlayProps) {
  const [picture, setPicture] = useState<string | null>(null);
  const [physics, setPhysics] = useState(true);
  const [shadowLight, setShadowLight] = useState(false);
  const [brightness, setBrightness] = useState(100);
  const [selecting, setSelecting] = useState(false);
  const [drag, setDrag] = useState<{ a: Point; b: Point } | null>(null);
  const [progress, setProgress] = useState<{ message: string; fraction: number } | null>(null);
  const mapRef = useRef<HTMLDivElement>(null);
  const [view, setView] = useState({ zoom: 1, x: 0, y: 0 });
  const [panFrom, setPanFrom] = useState<{ cx: number; cy: number; x: number; y: number } | null>(null);
  const actorLayer = useRef<HTMLCanvasElement>(null);
  const frameRef = useRef<HTMLDivElement>(null);
  const lastTeam = useRef<number | null>(null);
  const viewRef = useRef(view);
  viewRef.current = view;

  // The live actors, redrawn every animation frame on one reused canvas.
  useEffect(() => {
    if (!actors) return;
    let raf = 0;
    const draw = () => {
      raf = requestAnimationFrame(draw);
      const canvas = actorLayer.current;
      const ctx = canvas?.getContext("2d");
      if (!canvas || !ctx) return;
      const box = { width: canvas.clientWidth, height: canvas.clientHeight };
      if (canvas.width !== box.width || canvas.height !== box.height) Object.assign(canvas, box);
      ctx.clearRect(0, 0, canvas.width, canvas.height);
      const r = Math.max(1.5, 3 / viewRef.current.zoom);
      for (const a of actors()) {
        if (!a.alive) continue;
        const at = pictureSpot(a.x, a.y, box, tiles);
        ctx.fillStyle = a.colour;
        ctx.beginPath();
        ctx.arc(at.x, at.y, r, 0, Math.PI * 2);
        ctx.fill();
      }
    };
    raf = requestAnimationFrame(draw);
    return () => cancelAnimationFrame(raf);
  }, [actors, tiles]);

  // "T" jumps between the teams while the map is open (it does not reach the canvas's orbit key); Escape closes.
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.target instanceof HTMLInputElement || e.target instanceof HTMLTextAreaElement) return;
      if (e.code === "Escape") {
        e.stopPropagation();
        onClose();
        return;
      }
      if (e.code !== "KeyT" || e.ctrlKey || e.altKey || e.metaKey) return;
      e.stopPropagation();
      e.preventDefault();
      const centre = nextTeamJump(teamCentres(actors?.() ?? []), lastTeam.current);
      const frame = frameRef.current?.getBoundingClientRect();
      if (!centre || !frame) return;
      lastTeam.current = centre.teamId;
      setView(clampView(viewCentredOn(centre, viewRef.current.zoom, frame, tiles), frame));
      onTeamJump?.(centre);
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [actors, tiles, onClose, onTeamJump]);

  useEffect(() => {
    let live = true;
    void getThumbnail(MINIMAP_KEY_PREFIX + levelFile.toLowerCase())
      .then((t) => live && setPicture(t?.dataUrl ?? null))
      .catch(() => undefined);
    return () => {
      live = false;
    };
  }, [levelFile]);

  const run = (request: MapImageRequest) => {
    setProgress({ message: "Starting...", fraction: 0 });
    const done = () => setTimeout(() => setProgress(null), EXPORT_MODAL_CLOSE_MS);
    try {
      void Promise.resolve(exportImage(request, (message, fraction) => setProgress({ message, fraction }), { includePhysics: physics, includeShadowLight: shadowLight }))
        .catch((err) => setProgress({ message: `Export failed: ${err instanceof Error ? err.message : String(err)}`, fraction: 1 }))
        .finally(done);
    } catch (err) {
      setProgress({ message: `Export failed: ${err instanceof Error ? err.message : String(err)}`, fraction: 1 });
      done();
    }
  };

  const at = (e: React.PointerEvent): Point => {
    const r = mapRef.current!.getBoundingClientRect();
    return { x: e.clientX - r.left, y: e.clientY - r.top };
  };
  const finishDrag = () => {
    const r = mapRef.current?.getBoundingClientRect();
    if (drag && r) {
      const region = regionFromDrag(drag.a, drag.b, { width: r.width, height: r.height }, tiles);
      if (region) run(region);
    }
    setDrag(null);
    setSelecting(false);
  };
  const z = view.zoom;
  const rect = drag && { left: Math.min(drag.a.x, drag.b.x) / z, top: Math.min(drag.a.y, drag.b.y) / z, width: Math.abs(drag.a.x - drag.b.x) / z, height: Math.abs(drag.a.y - drag.b.y) / z };
  const frameOf = (el: Element) => el.getBoundingClientRect();

  return (
    <div data-testid="full-map" className="absolute inset-0 z-20 flex flex-col items-center justify-center gap-2 bg-black/85 p-4 text-xs text-gray-100">
      <div className="flex flex-wrap items-center gap-3">
        <label className="flex items-center gap-1" title={`Map brightness: ${brightness}%`}>
          Fade
          <input type="range" min={10} max={100} step={5} value={brightness} onChange={(e) => setBrightness(Number(e.target.value))} />
        </label>
        <button type="button" title="Toggle physics overlay in exported image" onClick={() => setPhysics((v) => !v)}>
          Physics: {physics ? "ON" : "OFF"}
        </button>
        <button type="button" title="Toggle shadow/light rendering on entity sprites in exported image" onClick={() => setShadowLight((v) => !v)}>
          Shadow/Light: {shadowLight ? "ON" : "OFF"}
        </button>
        <button type="button" title="Toggle region selection mode (drag on map to define area)" onClick={() => setSelecting((v) => !v)}>
          {selecting ? "Selecting..." : "Select Region"}
        </button>
        <button type="button" title="Export the entire map" onClick={() => run({})}>
          Export Full Map
        </button>
        <button type="button" onClick={onClose}>
          ✕
        </button>
      </div>
      <div
        ref={frameRef}
        data-testid="full-map-picture"
        className={`relative max-h-[80%] max-w-full overflow-hidden border border-gray-600 ${selecting ? "cursor-crosshair" : ""}`}
        style={{ aspectRatio: `${tiles.width} / ${tiles.height}`, height: "80%", filter: `brightness(${brightness}%)` }}
        onContextMenu={(e) => e.preventDefault()}
        onWheel={(e) => {
          const f = frameOf(e.currentTarget);
          setView(zoomView(view, e.deltaY < 0 ? WHEEL_STEP : 1 / WHEEL_STEP, { x: e.clientX - f.left, y: e.clientY - f.top }, f));
        }}
        onPointerMove={(e) => {
          if (!panFrom) return;
          const f = frameOf(e.currentTarget);
          setView(clampView({ zoom: z, x: panFrom.x + e.clientX - panFrom.cx, y: panFrom.y + e.clientY - panFrom.cy }, f));
        }}
        onPointerUp={() => setPanFrom(null)}
      >
        <div
          ref={mapRef}
          className="absolute left-0 top-0 h-full w-full origin-top-left"
          style={{ transform: `translate(${view.x}px, ${view.y}px) scale(${z})` }}
          onPointerDown={(e) => {
            if (e.button === 1) {
              e.preventDefault();
              setPanFrom({ cx: e.clientX, cy: e.clientY, x: view.x, y: view.y });
              return;
            }
            if (!selecting) {
              const r = e.currentTarget.getBoundingClientRect();
              onMapClick(mapClick(e.button, at(e), e.shiftKey, { width: r.width, height: r.height }, tiles, clickState()));
              return;
            }
            if (e.button !== 0) return;
            e.currentTarget.setPointerCapture?.(e.pointerId);
            const p = at(e);
            setDrag({ a: p, b: p });
          }}
          onPointerMove={(e) => drag && setDrag({ a: drag.a, b: at(e) })}
          onPointerUp={() => drag && finishDrag()}
        >
          {picture ? (
            <img src={picture} alt="Full map" draggable={false} className="h-full w-full select-none" />
          ) : (
            <div className="flex h-full w-full items-center justify-center text-gray-500">No map picture yet</div>
          )}
          <canvas ref={actorLayer} data-testid="full-map-actors" className="pointer-events-none absolute inset-0 h-full w-full" />
          {rect && <div className="absolute border border-yellow-300 bg-yellow-300/20" style={rect} />}
        </div>
      </div>
      <div className="text-gray-400">Scroll to zoom · MMB pan · Click warp · RMB move · T teams · F3 / Esc to close</div>
      {progress && (
        <div data-testid="map-export" className="absolute left-1/2 top-1/3 w-72 -translate-x-1/2 rounded bg-gray-900 p-3 text-sm">
          <div className="mb-1 font-bold">Exporting Map Image</div>
          <div>{progress.message}</div>
          <div className="mt-2 h-2 w-full rounded bg-gray-700">
            <div className="h-2 rounded bg-blue-500" style={{ width: `${Math.round(progress.fraction * 100)}%` }} />
          </div>
          <div className="text-right text-gray-400">{Math.round(progress.fraction * 100)}%</div>
        </div>
      )}
    </div>
  );
}
