// A running play mode: it steps the pure play state on the canvas's frames, draws it, plays its
// sounds and pushes vitals, frame rate and zoom to the play panels' store at most every 50 ms.
import { mulberry32, type RandomSource } from "../../game/random";
import type { MapCanvas } from "../mapCanvas";
import type { MapEditorStoreApi } from "../mapEditorStore";
import type { AssetRecord, EditorObject } from "../model";
import { frameDue } from "./debugSwitches";
import { objectOpacities } from "./objectFading";
import type { Box } from "../geometry";
import { lookAhead, smoothDrawnZoom, toggleUltraZoom, zoomStep } from "./playCamera";
import { createPlayDrawing } from "./playDraw";
import { SPRITE_ANIMATION_START, stepSpriteAnimation, type SpriteAnimation } from "./playerSprite";
import { NO_PLAY_SPRITES, spriteFramesOf, type PlaySprites } from "./playSprites";
import { FIRE_SOUND, NO_PLAY_INPUT, newPlayState, type PlayInput, type PlaySettings, type PlayState, type PlayWorld } from "./playState";
import { buildPlayWorld, interpolatedVehicle, stepPlayFrame } from "./playStep";
import type { PlayUiStore } from "./playUiStore";

const UI_PUSH_MS = 50;

export interface PlayAudio {
  start(volume: number): void;
  play(sound: string): void;
  preload(sound: string): void;
}

export interface PlaySessionDeps {
  canvas: MapCanvas;
  store: MapEditorStoreApi;
  ui: PlayUiStore;
  audio: PlayAudio;
  assetOf(id: string): AssetRecord | undefined;
  viewOffset(): { percent: number };
  alias(): string;
  status(text: string, ms: number): void;
  /** The archive sprites; until (or unless) they arrive the vector shapes are drawn. */
  loadSprites(): Promise<PlaySprites>;
  random?: RandomSource;
}

export interface PlaySession {
  state: PlayState;
  input: PlayInput;
  releaseAll(): void;
  zoom(zoomIn: boolean): void;
  ultraZoom(): void;
  setZoom(zoom: number): void;
  stop(): void;
}

/** Obstacle of an object the canvas does not draw: the bottom 20% of its scaled image rectangle. */
function imageBottom(o: EditorObject, asset: AssetRecord | undefined, assetScale: number) {
  if (!asset) return null;
  const s = (o.scale ?? 1) * assetScale;
  const w = asset.width * Math.abs(s * (o.scaleX ?? 1));
  const h = asset.height * Math.abs(s * (o.scaleY ?? 1));
  return { x: o.x - w / 2, y: o.y + h / 2 - 0.2 * h, width: w, height: 0.2 * h };
}

export function startPlaySession(deps: PlaySessionDeps): PlaySession {
  const { canvas, store, ui } = deps;
  const s0 = store.getState();
  const state = newPlayState({ x: s0.cameraX, y: s0.cameraY, zoom: s0.zoom, emptyMap: s0.objects.length === 0 && s0.floorTextureTiles.length === 0 }, s0.turrets);
  const input: PlayInput = { ...NO_PLAY_INPUT };
  const random = deps.random ?? mulberry32(Date.now() >>> 0);
  const drawing = createPlayDrawing(canvas.layers);
  let sprites = NO_PLAY_SPRITES;
  let stopped = false;
  let animation: SpriteAnimation = SPRITE_ANIMATION_START;
  void deps.loadSprites().then((loaded) => {
    if (stopped) return;
    sprites = loaded;
    drawing.setSprites(loaded);
  });
  deps.audio.start(ui.getState().volume);
  deps.audio.preload(FIRE_SOUND);

  let world: PlayWorld | null = null;
  let worldOf: unknown = null;
  let worldAge = 0;
  let drawnZoom = state.camera.zoom;
  let sinceFrame = 0;
  let sincePush = UI_PUSH_MS;
  let frames = 0;
  let fpsWindow = 0;
  let fps = 0;
  let clock = 0;
  const lastSeen = new Map<string, number>();
  const shownOpacity = new Map<string, number>();

  function currentWorld(): PlayWorld {
    const s = store.getState();
    // Footprints come from the drawn sprites, which may appear a little after the objects.
    if (world && worldOf === s.objects && worldAge < 60) return world;
    worldOf = s.objects;
    worldAge = 0;
    world = buildPlayWorld(s.objects, s.turrets, {
      obstacle: (o) => canvas.getFootprintBounds(o.id, 0.2) ?? imageBottom(o, deps.assetOf(o.assetId), s.assetScale),
      bounds: (o) => canvas.getOpaqueBounds(o.id),
    });
    return world;
  }

  const remove = canvas.addFrameHook((dt) => {
    const u = ui.getState();
    fpsWindow += dt;
    sinceFrame += dt * 1000;
    if (!u.switches.gameLoop || !frameDue(u.switches.maxFPS, sinceFrame)) return;
    const elapsed = sinceFrame / 1000;
    sinceFrame = 0;
    frames += 1;
    if (fpsWindow >= 0.5) {
      fps = Math.round(frames / fpsWindow);
      frames = 0;
      fpsWindow = 0;
    }
    const s = store.getState();
    const size = canvas.viewSize();
    const settings: PlaySettings = {
      vehicle: s.vehicleProperties,
      switches: u.switches,
      viewOffsetPercent: deps.viewOffset().percent,
      viewAdjustSpeed: s.viewAdjustSpeed,
      window: size,
    };
    const w = currentWorld();
    worldAge += 1;
    stepPlayFrame(state, w, input, elapsed, settings, random);
    for (const e of state.events) {
      if (e.kind === "sound") deps.audio.play(e.name);
      else if (e.kind === "log") console.warn(e.text);
    }

    const v = interpolatedVehicle(state);
    let view = { x: state.camera.x, y: state.camera.y, zoom: state.camera.zoom };
    if (u.switches.smoothFollow) {
      drawnZoom = smoothDrawnZoom(drawnZoom, state.camera.zoom, elapsed);
      const ahead = lookAhead(state.camera, settings);
      view = { x: v.x + ahead.x, y: v.y + ahead.y, zoom: drawnZoom };
    }
    canvas.setPlayView({
      ...view,
      turretRotation: (id) => state.turrets[id]?.rotation,
      showPhysics: s.showPhysicsOverlay,
      showTurretRange: u.showTurretRange,
    });
    const rect = { x: view.x - size.width / 2 / view.zoom, y: view.y - size.height / 2 / view.zoom, width: size.width / view.zoom, height: size.height / view.zoom, zoom: view.zoom };
    clock += elapsed * 1000;
    if (sprites.walk) animation = stepSpriteAnimation(animation, state.vehicle, s.vehicleProperties.maxForwardSpeed, spriteFramesOf(sprites), elapsed);
    drawing.draw(state, v, rect, { alias: deps.alias(), showVehicleOverlay: s.showVehicleOverlay, showDamageNumbers: u.showDamageNumbers, animation, nowMs: clock });

    const fading = u.switches.smartTranslucency || (u.combatAwareness && u.switches.combatAwareness);
    if (fading || shownOpacity.size > 0) {
      const opacities = objectOpacities(
        {
          objects: s.objects, bounds: (id) => canvas.getOpaqueBounds(id), vehicle: v,
          obstacles: w.obstacles.filter((o): o is Box => !Array.isArray(o)),
          translucency: u.switches.smartTranslucency, awareness: u.combatAwareness && u.switches.combatAwareness, nowMs: clock,
        },
        lastSeen,
      );
      for (const [id, alpha] of opacities) {
        if (shownOpacity.get(id) === alpha) continue;
        shownOpacity.set(id, alpha);
        canvas.setObjectOpacity(id, alpha);
      }
    }
    sincePush += elapsed * 1000;
    if (sincePush >= UI_PUSH_MS) {
      sincePush = 0;
      const next = { health: Math.round(state.health), energy: Math.round(state.energy), fps, zoom: Math.round(state.camera.targetZoom * 1000) / 1000, ultraZoom: state.camera.zoomBeforeUltra !== null };
      if (Object.entries(next).some(([k, value]) => u[k as keyof typeof next] !== value)) u.patch(next);
    }
  });

  return {
    state,
    input,
    releaseAll() {
      Object.assign(input, NO_PLAY_INPUT);
    },
    zoom(zoomIn) {
      zoomStep(state.camera, zoomIn);
    },
    ultraZoom() {
      deps.status(toggleUltraZoom(state.camera), 1500);
    },
    setZoom(zoom) {
      state.camera.zoom = zoom;
      state.camera.targetZoom = zoom;
      drawnZoom = zoom;
    },
    stop() {
      stopped = true;
      remove();
      canvas.setPlayView(null);
      // Every object back at its own opacity.
      canvas.showAllSprites();
      drawing.destroy();
      // The edit camera takes over where play left off.
      store.getState().setCamera(state.camera.x, state.camera.y, store.getState().zoom);
    },
  };
}
