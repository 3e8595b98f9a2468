// HD art in the zone scene. While HD art is on (the HD settings' `hdEnabled`, which also sets the page's
// `__hdMan` switch), a soldier body's frame is replaced by the HD sprite-set manager's frame:
// true-colour frames recoloured with the team's colours through the paletted mesh, the others through
// the normal-lit mesh under this frame's HD lighting (turned by the sun orbit). The HD frame is drawn
// at the global blend over the 8-bit body, which stays hidden at full blend. The frames drawn are the
// live HD sprites that an atlas bake renders. With baked lighting chosen when the scene starts, a
// plain frame that a bake covers is drawn pre-lit from its atlas page instead.
import type { Container, Texture } from "pixi.js";
import type { HdFrame, HdSpriteQuery } from "../render/gpu/hdSpriteSets";
import { NormalLitMesh } from "../render/gpu/normalLitMesh";
import { PalettedMesh, type TrueColorParams } from "../render/gpu/palettedMesh";
import { litGlobalsOf, type BakeItem, type HdLighting } from "../render/hd/bakedAtlas";
import { frameHdLighting } from "../render/hd/sunMotion";
import type { TeamColours } from "../render/world/spriteTextures";
import type { HdSettingsStore } from "../stores/hdSettingsStore";

export interface HdBody {
  hdLit: NormalLitMesh | null;
  hdTrue: PalettedMesh | null;
}

export interface HdFrameSource {
  frameFor(sprite: HdSpriteQuery, index: number, vehicleType?: number, saturationAdjust?: number): HdFrame<Texture> | null;
}

export interface HdSceneDeps {
  settings: () => HdSettingsStore;
  frames: () => HdFrameSource;
  /** The page's `__hdMan` switch. */
  switchOn: () => boolean;
  setSwitch: (on: boolean) => void;
  /** The baked atlas textures of these frame keys (absent: not baked). */
  loadBaked?: (keys: readonly string[]) => Promise<ReadonlyMap<string, { texture: Texture }>>;
  log?: (line: string) => void;
}

/** The soldier body asked about: its sheet, its vehicle (whose id picks a set) and the body's saturation shift. */
export interface HdBodyQuery {
  sprite: HdSpriteQuery & { height: number };
  frame: number;
  vehicleId: number;
  saturationAdjust: number;
  team: TeamColours | null;
}

const RECOLOUR_NUMBERS = ["classHue", "classPlateHue", "classBaseS", "shadingSplit"] as const;
const RECOLOUR_PAIRS = ["satVal", "rangeP", "rangeS", "rangeT", "rangeC"] as const;
const rgb01 = (c: number): [number, number, number] => [((c >> 16) & 255) / 255, ((c >> 8) & 255) / 255, (c & 255) / 255];

/** The recolour of a true-colour frame: the manifest's parameters (well-typed ones only) and the team's colours. */
export function recolourOf(recolor: Record<string, unknown> | undefined, team: TeamColours | null): TrueColorParams {
  const out: Record<string, unknown> = {};
  for (const k of RECOLOUR_NUMBERS) if (typeof recolor?.[k] === "number" && Number.isFinite(recolor[k])) out[k] = recolor[k];
  for (const k of RECOLOUR_PAIRS) {
    const v = recolor?.[k];
    if (Array.isArray(v) && v.length === 2 && v.every((n) => typeof n === "number" && Number.isFinite(n))) out[k] = [v[0], v[1]];
  }
  const p = out as TrueColorParams;
  if (team) Object.assign(p, { teamPrimary: rgb01(team[0]), teamSecondary: rgb01(team[1]), teamTertiary: rgb01(team[2]) });
  return p;
}

export interface SceneHd {
  /** Starts a frame: follows the HD switch and works out this frame's HD lighting. */
  begin(nowMs: number): void;
  /** This frame's lighting of HD art (null without lighting). */
  readonly lighting: HdLighting | null;
  /**
   * Draws the HD frame standing for a soldier body's frame at (x, y) in `layer`; returns the blend it
   * was drawn at (0 when there is none and the 8-bit body alone draws).
   */
  drawBody(v: HdBody, layer: Container, q: HdBodyQuery, x: number, y: number, z: number): number;
  hide(v: HdBody): void;
  /** Ends the frame; returns how many HD frames showed. */
  end(): number;
  /** The live HD sprites (each frame drawn since the scene began), for an atlas bake. */
  bakeItems(): BakeItem[];
  destroy(v: HdBody): void;
}

export function createSceneHd(deps: HdSceneDeps): SceneHd {
  let lighting: HdLighting | null = null;
  let blend = 1;
  let enabled = false;
  let shown = 0;
  let shownLast = 0;
  const live = new Map<string, BakeItem>();
  // decided once per scene: a bake applies on the next map load
  let useBaked: boolean | null = null;
  const baked = new Map<string, Texture | null>();
  const wanted = new Set<string>();
  let loading = false;
  let warned = false;
  const bakedOf = (key: string): Texture | null | undefined => {
    if (!useBaked || !deps.loadBaked) return null;
    if (baked.has(key)) return baked.get(key);
    wanted.add(key);
    return undefined;
  };
  const loadWanted = () => {
    if (loading || !wanted.size || !deps.loadBaked) return;
    loading = true;
    const keys = [...wanted];
    wanted.clear();
    const settle = (found: ReadonlyMap<string, { texture: Texture }>) => {
      for (const k of keys) baked.set(k, found.get(k)?.texture ?? null);
      if (!found.size && !warned) {
        warned = true;
        deps.log?.("[HD Baked] atlas unavailable, falling back to live PNGs");
      }
    };
    deps.loadBaked(keys).then(settle, () => settle(new Map())).finally(() => void (loading = false));
  };

  return {
    get lighting() {
      return lighting;
    },
    begin(nowMs) {
      const s = deps.settings();
      useBaked ??= s.useBakedLighting;
      enabled = s.hdEnabled;
      if (deps.switchOn() !== enabled) deps.setSwitch(enabled);
      blend = Math.min(1, Math.max(0, s.globalBlend));
      lighting = frameHdLighting(s, nowMs, shownLast > 0);
      shown = 0;
    },
    drawBody(v, layer, q, x, y, z) {
      const f = enabled && blend > 0 ? deps.frames().frameFor(q.sprite, q.frame, q.vehicleId, q.saturationAdjust) : null;
      if (!f) {
        this.hide(v);
        return 0;
      }
      if (!live.has(f.key)) live.set(f.key, { path: f.key, texture: f.tex, normalTex: null, frW: q.sprite.width, frH: q.sprite.height });
      const pre = f.bandTex && f.recolor ? null : bakedOf(f.key);
      if (pre) {
        if (v.hdLit) v.hdLit.visible = false;
        const m = (v.hdTrue ??= layer.addChild(new PalettedMesh()));
        m.setHdTexture(pre).setShaderAlpha(blend).setSize(f.lw, f.lh);
        m.position.set(x + f.ox, y + f.oy);
        m.zIndex = z;
        m.visible = true;
      } else if (f.bandTex && f.recolor) {
        if (v.hdLit) v.hdLit.visible = false;
        const m = (v.hdTrue ??= layer.addChild(new PalettedMesh()));
        m.setTrueColorTextures(f.tex, f.bandTex, !q.team).setTrueColorParams(recolourOf(f.recolor, q.team)).setShaderAlpha(blend).setSize(f.lw, f.lh);
        m.position.set(x + f.ox, y + f.oy);
        m.zIndex = z;
        m.visible = true;
      } else {
        if (v.hdTrue) v.hdTrue.visible = false;
        const m = (v.hdLit ??= layer.addChild(new NormalLitMesh()));
        m.setTextures(f.tex, null).setLightingActive(lighting !== null).setAlpha(blend).setSize(f.lw, f.lh);
        if (lighting) m.setGlobals(litGlobalsOf(lighting));
        // the lit quad hangs from its top-left corner
        m.position.set(x + f.ox - f.lw / 2, y + f.oy - f.lh / 2);
        m.zIndex = z;
        m.visible = true;
      }
      shown++;
      return blend;
    },
    hide(v) {
      if (v.hdLit) v.hdLit.visible = false;
      if (v.hdTrue) v.hdTrue.visible = false;
    },
    end() {
      loadWanted();
      shownLast = shown;
      return shown;
    },
    bakeItems: () => [...live.values()],
    destroy(v) {
      v.hdLit?.destroy();
      v.hdTrue?.destroy();
      v.hdLit = v.hdTrue = null;
    },
  };
}
