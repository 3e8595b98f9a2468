// "CHAR LAB": two HD character sets side by side in 64 directions, walking, standing or dying, with
// live team recolouring of true-colour sets.
import { Application, Container, Graphics, RendererType, Sprite, type Texture } from "pixi.js";
import { useEffect, useRef, useState } from "react";
import { errorText } from "../../lib/errorText";
import { CHAR_LAB_DIRECTIONS, CHAR_LAB_FRAMES, charLabFrame, type CharLabAnimation } from "../../render/gpu/charLabFrames";
import { HD_SET_KEYS, type HdSetKey } from "../../render/gpu/hdSets";
import { hdSpriteManager } from "../../render/gpu/hdSpriteManager";
import { hdSwitchOn, setHdSwitch, type HdFrame } from "../../render/gpu/hdSpriteSets";
import { PalettedMesh } from "../../render/gpu/palettedMesh";
import { charLabRecolourParams, INITIAL_RECOLOUR, type CharLabRecolour } from "./charLabRecolour";
import { RecolourControls } from "./RecolourControls";

const SPRITE_NAME: Record<HdSetKey, string> = { man: "man", heavy: "heavyman", medic: "medicman", jt: "jtman", infil: "infilman", eng: "engman", sl: "slman" };

interface LabState {
  setA: HdSetKey;
  setB: HdSetKey;
  animation: CharLabAnimation;
  direction: number;
  zoom: number;
  playing: boolean;
  frameMs: number;
  spin: boolean;
  recolour: CharLabRecolour;
}

interface Side { outline: Graphics; sprite: Sprite; mesh: PalettedMesh | null }

/**
 * Draws a frame centred on its offset from the anchor: a banded frame recoloured through the paletted
 * mesh, a plain one as authored; an indexed frame without its band texture is hidden.
 */
function drawFrame(side: Side, frame: HdFrame<Texture> | null, s: LabState): void {
  const { sprite, mesh } = side;
  if (!frame || (frame.indexed && !frame.bandTex)) {
    sprite.visible = false;
    if (mesh) mesh.visible = false;
    return;
  }
  const w = frame.lw * s.zoom, h = frame.lh * s.zoom, x = frame.ox * s.zoom, y = frame.oy * s.zoom;
  if (!mesh) {
    sprite.texture = frame.tex;
    sprite.anchor.set(0.5);
    sprite.width = w;
    sprite.height = h;
    sprite.position.set(x, y);
    sprite.visible = true;
    return;
  }
  sprite.visible = false;
  if (frame.bandTex) mesh.setTrueColorTextures(frame.tex, frame.bandTex, s.recolour.noTeam).setTrueColorParams(charLabRecolourParams(s.recolour, frame.recolor));
  else mesh.setHdTexture(frame.tex);
  mesh.setSize(w, h);
  mesh.position.set(x, y);
  mesh.visible = true;
}

/** "sets ready: ..." while any set still loads, else null. */
function readiness(): string | null {
  const manager = hdSpriteManager();
  const ready = HD_SET_KEYS.filter((k) => manager.state(k) === "ready");
  const loading = HD_SET_KEYS.filter((k) => manager.state(k) === "queued" || manager.state(k) === "loading").length;
  if (loading === 0 && ready.length > 0) return null;
  const failed = HD_SET_KEYS.filter((k) => manager.state(k) === "failed").length;
  return `sets ready: ${ready.join(", ") || "none"} (${loading} loading${failed ? `, ${failed} not found` : ""})`;
}

export default function CharLabView() {
  const host = useRef<HTMLDivElement>(null);
  const [state, setState] = useState<LabState>({ setA: "sl", setB: "heavy", animation: "walk", direction: 32, zoom: 3, playing: true, frameMs: 90, spin: false, recolour: INITIAL_RECOLOUR });
  const [status, setStatus] = useState<string | null>("sets ready: none");
  const live = useRef(state);
  live.current = state;

  useEffect(() => {
    const wasOn = hdSwitchOn();
    setHdSwitch(true);
    hdSpriteManager().requestAll();
    setStatus(readiness());
    const id = setInterval(() => setStatus(readiness()), 500);
    return () => {
      clearInterval(id);
      setHdSwitch(wasOn);
    };
  }, []);

  useEffect(() => {
    const app = new Application();
    let ready = false;
    let gone = false;
    app
      .init({ width: 900, height: 600, background: 0x1a1a2e, antialias: false, preference: ["webgl", "canvas"] })
      .then(() => {
        ready = true;
        if (gone) return app.destroy(true, { children: true });
        host.current?.appendChild(app.canvas);
        // the recolour runs in the paletted mesh's program; the 2D canvas fallback draws the art as authored
        const gpu = app.renderer.type === RendererType.WEBGL || app.renderer.type === RendererType.WEBGPU;
        const sides: Side[] = [0.28, 0.72].map((fx) => {
          const layer = new Container();
          layer.position.set(app.screen.width * fx, app.screen.height * 0.52);
          const outline = new Graphics();
          const sprite = new Sprite();
          const mesh = gpu ? new PalettedMesh() : null;
          layer.addChild(outline, sprite);
          if (mesh) layer.addChild(mesh);
          app.stage.addChild(layer);
          return { outline, sprite, mesh };
        });
        let counter = 0, sinceFrame = 0, sinceSpin = 0;
        app.ticker.add((t) => {
          const s = live.current;
          if (s.playing) {
            sinceFrame += t.deltaMS;
            while (sinceFrame >= s.frameMs) (sinceFrame -= s.frameMs), counter++;
          }
          if (s.spin) {
            sinceSpin += t.deltaMS;
            if (sinceSpin >= 1.5 * s.frameMs) {
              sinceSpin = 0;
              setState((p) => ({ ...p, direction: (p.direction + 1) % CHAR_LAB_DIRECTIONS }));
            }
          }
          [s.setA, s.setB].forEach((key, i) => {
            const { outline } = sides[i];
            const size = 128 * s.zoom;
            outline.clear().rect(-size / 2, -size / 2, size, size).stroke({ color: 0x00ffff, alpha: 0.4, width: 1 })
              .moveTo(-8, 0).lineTo(8, 0).moveTo(0, -8).lineTo(0, 8).stroke({ color: 0xff00ff, width: 1 });
            const columns = CHAR_LAB_FRAMES[s.animation];
            const frame = hdSpriteManager().frameFor(
              { name: SPRITE_NAME[key], rowCount: CHAR_LAB_DIRECTIONS, width: 128, columnCount: columns },
              charLabFrame(s.animation, s.direction, counter, columns),
            );
            drawFrame(sides[i], frame, s);
          });
        });
      })
      .catch((err) => setStatus("Renderer failed: " + errorText(err)));
    return () => {
      gone = true;
      if (ready) app.destroy(true, { children: true });
    };
  }, []);

  const set = (fields: Partial<LabState>) => setState((s) => ({ ...s, ...fields }));
  const setSelect = (which: "setA" | "setB") => (
    <select className="input-neon px-1" aria-label={which === "setA" ? "Set A" : "Set B"} value={state[which]} onChange={(e) => set({ [which]: e.target.value as HdSetKey })}>
      {HD_SET_KEYS.map((k) => <option key={k} value={k}>{k}</option>)}
    </select>
  );
  return (
    <div className="flex h-full flex-col gap-2 p-4 text-xs" data-view="char-lab">
      <h1 className="text-glow text-xl font-bold text-cyan-300">CHAR LAB</h1>
      {status && <div data-testid="char-lab-status" className="text-amber-300">{status}</div>}
      <div className="flex flex-wrap items-center gap-3">
        A {setSelect("setA")} B {setSelect("setB")}
        <select className="input-neon px-1" aria-label="Animation" value={state.animation} onChange={(e) => set({ animation: e.target.value as CharLabAnimation })}>
          <option value="walk">walk</option><option value="standing">standing</option><option value="death">death</option>
        </select>
        <label className="flex items-center gap-1">Direction {state.direction}
          <input type="range" min={0} max={63} value={state.direction} onChange={(e) => set({ direction: Number(e.target.value) })} />
        </label>
        <label className="flex items-center gap-1">Zoom {state.zoom}
          <input type="range" min={1} max={6} value={state.zoom} onChange={(e) => set({ zoom: Number(e.target.value) })} />
        </label>
        <label className="flex items-center gap-1">Frame {state.frameMs} ms
          <input type="range" min={30} max={300} value={state.frameMs} onChange={(e) => set({ frameMs: Number(e.target.value) })} />
        </label>
        <button type="button" className="btn-neon px-2" onClick={() => set({ playing: !state.playing })}>{state.playing ? "⏸" : "▶"}</button>
        <label className="flex items-center gap-1"><input type="checkbox" checked={state.spin} onChange={(e) => set({ spin: e.target.checked })} /> Spin</label>
      </div>
      <RecolourControls value={state.recolour} onChange={(recolour) => set({ recolour })} />
      <div ref={host} data-testid="char-lab-canvas" />
    </div>
  );
}
