// The in-world HUD of the zone scene: one graphics object for bars and rings, a pool of text
// labels reused frame to frame, crowns beside crowned players' names, the combat side's damage
// and healing numbers and the local player's effect timers.
import { Container, Graphics, Sprite, Text, Texture } from "pixi.js";
import { damageAlpha, damageLabels, damageRise, DAMAGE_NUMBER_LIFE_MS } from "../render/world/damageNumbers";
import { barScale, offsetScale } from "../render/world/hudRules";
import type { BakedSprite } from "../render/world/spriteTextures";
import { combatOf } from "./combatSection";
import type { GameWorld } from "./gameWorld";
import { loopColumn } from "./mapObjectSprites";
import { zoneSettingOf, type ZoneSceneContext } from "./zoneSceneContext";
import { graphicSetting, type SceneTextures } from "./zoneSceneTextures";

interface TextSlot { text: Text; used: boolean }

export interface SceneHud {
  container: Container;
  /** Bars, rings and bubbles of this frame. */
  bars: Graphics;
  /** Clears the bars and frees the text labels and crowns for the new frame. */
  begin(): void;
  /** A text label of this frame (anchored at its bottom centre). */
  text(s: string, x: number, y: number, size: number, colour: string, alpha?: number): Text;
  /** The crown beside a crowned player's name, scaled to the text height. */
  drawCrown(x: number, bottom: number, height: number, nowMs: number): void;
  /** Hides the crowns not drawn this frame. */
  endCrowns(): void;
  drawDamageNumbers(w: GameWorld, nowMs: number, zoom: number): void;
  drawEffectTimers(w: GameWorld, nowMs: number, zoom: number): void;
  /** Hides the text labels not used this frame. */
  end(): void;
}

const EFFECTS: [string, "tickAntiFire" | "tickAntiRotate" | "tickAntiRecharge" | "tickAntiThrust", "antiFireDuration" | "antiRotateDuration" | "antiRechargeDuration" | "antiThrustDuration", number][] = [
  ["⊘", "tickAntiFire", "antiFireDuration", 0xf87171],
  ["⟲", "tickAntiRotate", "antiRotateDuration", 0xfbbf24],
  ["⚡", "tickAntiRecharge", "antiRechargeDuration", 0x60a5fa],
  ["⇥", "tickAntiThrust", "antiThrustDuration", 0xc084fc],
];

export function createSceneHud(ctx: ZoneSceneContext, tex: SceneTextures): SceneHud {
  const { scene, r } = ctx;
  const sprites = tex.sprites;
  const hud = new Container();
  hud.label = "world-hud";
  r.layers.overlay.addChild(hud);
  const bars = new Graphics();
  bars.label = "hud-bars";
  hud.addChild(bars);
  const texts: TextSlot[] = [];
  let textUsed = 0;
  function text(s: string, x: number, y: number, size: number, colour: string, alpha = 1): Text {
    let slot = texts[textUsed];
    if (!slot) {
      const t = new Text({ text: "", style: { fontFamily: "sans-serif", fontSize: 12, fill: "#ffffff", stroke: { color: "#000000", width: 3 }, fontWeight: "bold" } });
      t.anchor.set(0.5, 1);
      t.resolution = 2;
      hud.addChild(t);
      texts.push((slot = { text: t, used: true }));
    }
    textUsed++;
    const t = slot.text;
    if (t.text !== s) t.text = s;
    if (t.style.fontSize !== size) t.style.fontSize = size;
    if (t.style.fill !== colour) t.style.fill = colour;
    t.position.set(x, y);
    t.alpha = alpha;
    t.visible = true;
    return t;
  }

  const crownRef = graphicSetting(zoneSettingOf(ctx.assets, "crownGraphic"), null);
  const crownSprites: Sprite[] = [];
  let crownIndex = 0;
  function drawCrown(x: number, bottom: number, height: number, nowMs: number) {
    if (!crownRef) return;
    const s = sprites.get(crownRef);
    if (!sprites.has(crownRef)) tex.request([crownRef]);
    if (!s) return;
    let sp = crownSprites[crownIndex];
    if (!sp) {
      sp = new Sprite(Texture.EMPTY);
      sp.anchor.set(0, 1);
      sp.label = "crown";
      hud.addChild(sp);
      crownSprites.push(sp);
    }
    crownIndex++;
    sp.texture = tex.frameTexture(crownRef, s, loopColumn(s.columnCount, s.animTime > 0 ? s.animTime : 15, nowMs));
    sp.scale.set(height / Math.max(1, opaqueHeight(s)));
    sp.position.set(x, bottom);
    sp.visible = true;
  }

  function drawDamageNumbers(w: GameWorld, nowMs: number, zoom: number) {
    const os = offsetScale(zoom), bs = barScale(zoom);
    let n = 0;
    for (const e of combatOf(w).numbers) {
      const age = nowMs - e.bornMs;
      if (!(age >= 0 && age < DAMAGE_NUMBER_LIFE_MS)) continue;
      const target = e.target === -1 ? { x: w.player.drawX, y: w.player.drawY } : w.dummies.list[e.target]?.body;
      const x = target?.x ?? e.x, y = target?.y ?? e.y;
      const labels = damageLabels(e.perType, e.healed, e.killed, e.maxHp);
      labels.forEach((l, k) => {
        text(l.text, x + (k ? 18 * os : 0), y - 34 * os - damageRise(age), 14 * bs * l.scale, l.colour, damageAlpha(age));
        n++;
      });
    }
    scene.stats.damageNumbers = n;
  }

  function drawEffectTimers(w: GameWorld, nowMs: number, zoom: number) {
    const p = w.player;
    if (!p.alive || p.spectating) return;
    const b = p.body;
    const bs = barScale(zoom), os = offsetScale(zoom);
    let y = p.drawY + 22 * os;
    for (const [sym, tick, dur, colour] of EFFECTS) {
      const remaining = b[tick] - nowMs;
      if (!(remaining > 0)) continue;
      const alpha = remaining < 500 ? remaining / 500 : 1;
      const frac = b[dur] > 0 ? Math.min(1, remaining / b[dur]) : 1;
      text(`${sym} ${(remaining / 1000).toFixed(1)}`, p.drawX - 10 * bs, y + 10 * bs, 11 * bs, "#ffffff", alpha);
      bars.rect(p.drawX + 2 * bs, y + 4 * bs, 30 * bs * frac, 3 * bs).fill({ color: colour, alpha });
      y += 12 * bs;
    }
  }

  return {
    container: hud,
    bars,
    begin() {
      bars.clear();
      textUsed = 0;
      crownIndex = 0;
    },
    text,
    drawCrown,
    endCrowns() {
      for (let i = crownIndex; i < crownSprites.length; i++) crownSprites[i].visible = false;
      scene.stats.crowns = crownIndex;
    },
    drawDamageNumbers,
    drawEffectTimers,
    end() {
      for (let i = textUsed; i < texts.length; i++) texts[i].text.visible = false;
    },
  };
}

/** Rows of a sprite's first frame that hold an opaque pixel. */
function opaqueHeight(s: BakedSprite): number {
  const f = s.frames[0];
  if (!f) return 1;
  let top = -1, bottom = -1;
  for (let y = 0; y < f.height; y++)
    for (let x = 0; x < f.width; x++)
      if (f.data[(y * f.width + x) * 4 + 3] > 0) { if (top < 0) top = y; bottom = y; break; }
  return top < 0 ? f.height : bottom - top + 1;
}
