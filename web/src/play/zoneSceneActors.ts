// Vehicles in the zone scene: the local player, dummies and remote players with their animation,
// thrust flame, smoke and shadow, their shields, and the name plates with health and energy bars,
// crowns and chat bubbles above them.
import { Sprite, Texture, type Container } from "pixi.js";
import type { PalettedMesh } from "../render/gpu/palettedMesh";
import type { ZoneTeam } from "../formats/zoneCfg";
import { barScale, nameplateEnergyDisplay, offsetScale, showsEnergy, showsHealth, type Viewer } from "../render/world/hudRules";
import { healthColour, nameplateColours, type ShieldHit } from "../render/world/lightingRules";
import { ySortZ } from "../render/world/spriteBake";
import { directionalFrame, turnsByRows, type BakedSprite } from "../render/world/spriteTextures";
import { newVehicleAnim, updateVehicleFrame, type VehicleAnimState } from "../render/world/vehicleFrames";
import type { SpriteRef } from "../render/world/zoneSprites";
import type { GameWorld } from "./gameWorld";
import { loopColumn } from "./mapObjectSprites";
import { createSpectatorColours } from "./spectatorColours";
import { crownedPlayersOf } from "./warpOps";
import { drawnAt } from "../game/remotePlayers";
import { teamColoursOf, type ZoneSceneContext } from "./zoneSceneContext";
import type { SceneHud } from "./zoneSceneHud";
import type { HdBody, SceneHd } from "./zoneSceneHd";
import type { ScenePaletted } from "./zoneScenePaletted";
import type { SceneShields } from "./zoneSceneShields";
import { graphicRef, MAN_MODE, type SceneTextures } from "./zoneSceneTextures";

/** How long a chat bubble stays over its sender (fading in its last 500 ms). */
export const CHAT_BUBBLE_MS = 5000;

const FONT_PX: Record<string, number> = { small: 10, medium: 12, large: 14, xlarge: 16 };

interface ActorView extends HdBody {
  anim: VehicleAnimState;
  body: Sprite;
  thrust: Sprite;
  shadow: Sprite;
  shield: Sprite;
  puffs: { sprite: Sprite; bornMs: number }[];
  lastPuffMs: number;
  deadAtMs: number;
  shieldHits: ShieldHit[];
  lastEnergy: number;
  /** The body drawn through the paletted mesh (made on first use). */
  mesh: PalettedMesh | null;
}

interface ActorInfo {
  id: string; rec: Record<string, unknown> | null; x: number; y: number; heading: number; state: string; thrusting: boolean;
  alive: boolean; side: "player" | "enemy"; name: string; bounty: number; hp: number; maxHp: number; energy: number; maxEnergy: number;
  visible: boolean; local: boolean; crowned: boolean; chat: string; chatAtMs: number; teamId: number;
  /** A repair shows on the actor until then (ms). */
  repairGlowUntil: number;
}

export interface SceneActors {
  draw(w: GameWorld, nowMs: number, dtMs: number, zoom: number, ov: Readonly<Record<string, unknown>>, spectating: boolean): void;
}

export function createSceneActors(ctx: ZoneSceneContext, tex: SceneTextures, hud: SceneHud, shields: SceneShields, paletted: ScenePaletted, hd: SceneHd): SceneActors {
  const { r, host, scene } = ctx;
  const sprites = tex.sprites;
  const { frameTexture } = tex;
  const { bars, text } = hud;
  const spectatorColours = createSpectatorColours();
  const spectatorColoursOf = (nowMs: number, ov: Readonly<Record<string, unknown>>, actors: readonly { local: boolean; teamId: number }[], zoneTeams: readonly ZoneTeam[]) => {
    const nameOf = (id: number) => zoneTeams.find((t) => t.id === id)?.name ?? "";
    const playerTeams = actors.filter((a) => !a.local && a.teamId >= 0).map((a) => ({ id: a.teamId, name: nameOf(a.teamId) }));
    const colours = spectatorColours.update(nowMs, { scheme: String(ov.specAliasColorMode ?? "auto"), published: null, playerTeams, zoneTeams });
    return new Map([...colours].map(([id, c]) => [id, `#${c.toString(16).padStart(6, "0")}`]));
  };

  const actors = new Map<string, ActorView>();
  function actorView(id: string): ActorView {
    let a = actors.get(id);
    if (!a) {
      const mk = (layer: Container, label: string) => {
        const s = new Sprite(Texture.EMPTY);
        s.anchor.set(0.5);
        s.label = label;
        layer.addChild(s);
        return s;
      };
      a = { anim: newVehicleAnim(), body: mk(r.layers.vehicle, `vehicle-${id}`), thrust: mk(r.layers.vehicle, `thrust-${id}`), shadow: mk(r.layers.shadows, `shadow-${id}`), shield: mk(r.layers.vehicle, `shield-${id}`), puffs: [], lastPuffMs: -Infinity, deadAtMs: -1, shieldHits: [], lastEnergy: NaN, mesh: null, hdLit: null, hdTrue: null };
      actors.set(id, a);
    }
    return a;
  }

  function vehicleSprite(rec: Record<string, unknown> | null, state: string, alive: boolean): { ref: SpriteRef; sprite: BakedSprite } | null {
    const order = !alive ? ["spriteBroken", "spriteStopped", "spriteRoll", "spriteEmpty", "spriteBase"]
      : state === "stopped" ? ["spriteStopped", "spriteRoll", "spriteEmpty", "spriteOccupied", "spriteBase"]
      : ["spriteRoll", "spriteStopped", "spriteEmpty", "spriteOccupied", "spriteBase"];
    for (const g of order) {
      const ref = graphicRef(rec, g);
      const sprite = ref ? sprites.get(ref) : null;
      if (ref && sprite) return { ref, sprite };
    }
    return null;
  }

  function draw(w: GameWorld, nowMs: number, dtMs: number, zoom: number, ov: Readonly<Record<string, unknown>>, spectating: boolean) {
    const p = w.player;
    const crowned = crownedPlayersOf(w);
    const list: ActorInfo[] = [];
    if (!p.spectating) {
      list.push({
        id: "local", rec: w.vehicle ?? host.vehicle(), x: p.drawX, y: p.drawY, heading: p.body.displayAimAngle, state: p.body.animState,
        thrusting: p.body.animState === "thrusting", alive: p.alive, side: "player", name: w.readAlias(nowMs) || "", bounty: w.stats.bounty,
        hp: w.stats.hp, maxHp: w.stats.maxHp, energy: w.stats.energy, maxEnergy: w.stats.maxEnergy, visible: true, local: true, crowned: false, chat: "", chatAtMs: 0, teamId: host.ownServerTeam?.() ?? -1,
        repairGlowUntil: 0,
      });
    }
    w.dummies.list.forEach((d, i) => {
      const at = drawnAt(d);
      list.push({
        id: `d${i}`, rec: ctx.vehiclesById.get(d.vehicleId) ?? null, x: at.x, y: at.y, heading: d.body.displayAimAngle, state: d.body.animState,
        thrusting: d.body.animState === "thrusting", alive: d.alive, side: d.team, name: d.name, bounty: d.bounty, hp: d.hp, maxHp: d.maxHp,
        energy: d.energy, maxEnergy: d.maxEnergy, visible: d.losVisible, local: false, crowned: d.isNetPlayer && crowned.has(d.netPlayerId),
        chat: (d as { _chatText?: string })._chatText ?? "", chatAtMs: (d as { _chatStartMs?: number })._chatStartMs ?? 0,
        teamId: d.isNetPlayer ? d._netTeamId : -1, repairGlowUntil: d._repairGlowUntil ?? 0,
      });
    });
    const seen = new Set<string>();
    const bs = barScale(zoom), os = offsetScale(zoom);
    const plates = ov.nameplateVisibility !== "none";
    const aliasPx = FONT_PX[String(ov.fontSizePlayerAlias ?? "xlarge")] ?? 16;
    const theme = nameplateColours(ov.nameplateColorTheme);
    const specColours = spectating ? spectatorColoursOf(nowMs, ov, list, ctx.cfg.zoneTeams) : null;
    scene.stats.shieldFlashes = 0;
    scene.stats.palettedBodies = 0;
    for (const a of list) {
      seen.add(a.id);
      const v = actorView(a.id);
      if (!a.alive && v.deadAtMs < 0) v.deadAtMs = nowMs;
      if (a.alive) v.deadAtMs = -1;
      if (a.rec) void tex.ensureVehicle(a.rec);
      const got = vehicleSprite(a.rec, a.state, a.alive);
      paletted.hide(v);
      hd.hide(v);
      v.body.renderable = true;
      const show = a.visible || spectating;
      v.body.visible = show && (a.alive || !!got);
      v.thrust.visible = false;
      v.shadow.visible = false;
      v.shield.visible = false;
      if (!v.body.visible) continue;
      const z = ySortZ(a.y, a.x);
      v.body.zIndex = z;
      v.body.position.set(a.x, a.y);
      if (got) {
        const mode = typeof a.rec?.mode === "number" ? (a.rec.mode as number) : 0;
        let col: number;
        if (!a.alive) col = Math.min(got.sprite.columnCount - 1, Math.floor(((nowMs - v.deadAtMs) / 10 / Math.max(1, got.sprite.animTime)) * got.sprite.columnCount));
        else col = updateVehicleFrame(v.anim, { mode, columns: got.sprite.columnCount, animTime: got.sprite.animTime, dtMs, heading: a.heading, x: a.x, y: a.y, thrust: a.thrusting });
        const frame = directionalFrame(got.sprite, a.heading, col);
        const rotation = turnsByRows(got.sprite) ? 0 : a.heading + Math.PI / 2;
        const colours = mode === MAN_MODE ? teamColoursOf(ctx, a.side, a.teamId) : null;
        const s = got.sprite;
        const hdBlend = hd.drawBody(v, r.layers.vehicle, {
          sprite: { name: got.ref.entry, rowCount: s.rowCount, width: s.width, height: s.height, columnCount: s.columnCount }, frame,
          vehicleId: typeof a.rec?.id === "number" ? a.rec.id : -1, saturationAdjust: got.ref.hsv?.s ?? 0, team: colours,
        }, a.x, a.y, z + 0.5);
        if (hdBlend >= 1) {
          // the HD art alone shows
          v.body.renderable = false;
        } else if (paletted.draw(v, r.layers.vehicle, got.ref, frame, colours, a.x, a.y, rotation, z)) {
          v.body.renderable = false;
          scene.stats.palettedBodies++;
        } else {
          const team = colours ? tex.teamTexture(got.ref, colours, frame) : null;
          v.body.texture = team ?? frameTexture(got.ref, got.sprite, frame);
        }
        v.body.rotation = rotation;
        v.body.anchor.set(0.5);
        const num = (k: string) => (typeof a.rec?.[k] === "number" && Number.isFinite(a.rec[k]) ? (a.rec[k] as number) : 0);
        drawFollower(v.thrust, a.thrusting && a.alive ? graphicRef(a.rec, "spriteThrust") : null, a, z - 1, nowMs, num("thrustOffsetX"), num("thrustOffsetY"));
        smoke(v, a, nowMs, num("smokeCount"), num("smokeDelta"), num("thrustOffsetX"), num("thrustOffsetY"));
        drawFollower(v.shadow, a.alive ? graphicRef(a.rec, "spriteShadow") : null, a, 0, nowMs);
      } else {
        const fb = a.local ? host.fallbackTexture() : null;
        v.body.texture = fb ?? Texture.EMPTY;
        v.body.rotation = a.heading + Math.PI / 2;
        if (!fb) {
          bars.circle(a.x, a.y, 8).fill(a.alive ? (a.side === "player" ? 0x3fa34d : 0xc0392b) : 0x555555);
        }
      }
      scene.stats.vehiclesDrawn++;
      shields.noteHit(v, a, nowMs);
      if (a.alive) shields.draw(v, a, z + 2, nowMs, ov);
      // A repaired ally glows green, pulsing, while its repair shows.
      if (a.alive && a.visible && nowMs < a.repairGlowUntil)
        bars.circle(a.x, a.y, 20).stroke({ color: 0x44ff66, width: 2, alpha: 0.45 + 0.35 * Math.sin(nowMs / 120) });
      if (!a.alive || !plates) continue;
      // name plate and bars
      const top = a.y - 26 * os;
      const viewerKind: Viewer = spectating ? "spectator" : a.side === "player" ? "friend" : "enemy";
      const displayHealth = typeof a.rec?.displayHealth === "number" ? (a.rec.displayHealth as number) : 1;
      const bw = 52 * bs, bh = 5 * bs;
      let y = top;
      const hpMode = String(ov.nameplateHpMode ?? "bar");
      if ((a.local || showsHealth(displayHealth, viewerKind)) && a.maxHp > 0) {
        const f = Math.max(0, Math.min(1, a.hp / a.maxHp));
        if (hpMode !== "text") {
          bars.rect(a.x - bw / 2, y, bw, bh).fill({ color: 0x000000, alpha: 0.6 });
          bars.rect(a.x - bw / 2, y, bw * f, bh).fill(healthColour(theme, f));
          scene.stats.hudBars++;
        }
        if (hpMode !== "bar") text(`${Math.round(a.hp)}`, a.x, y - 1, (FONT_PX[String(ov.fontSizePlayerBars ?? "medium")] ?? 12) * bs, "#ffffff");
        y += bh + 1;
      }
      if (a.maxEnergy > 0 && (a.local || showsEnergy(ctx.cfg, viewerKind))) {
        const f = Math.max(0, Math.min(1, a.energy / a.maxEnergy));
        const warn = Number(ov.energyWarnPercent ?? 100);
        const shown = nameplateEnergyDisplay(ov);
        if (shown.bar) {
          bars.rect(a.x - bw / 2, y, bw, bh * 0.8).fill({ color: 0x000000, alpha: 0.6 });
          bars.rect(a.x - bw / 2, y, bw * f, bh * 0.8).fill(f * 100 < warn ? theme.energyLow : theme.energy);
          scene.stats.hudBars++;
        }
        if (shown.text) text(`${Math.round(a.energy)}`, a.x, y + bh, (FONT_PX[String(ov.fontSizePlayerBars ?? "medium")] ?? 12) * bs, "#67e8f9");
      }
      const label = [ov.nameplateShowAlias !== false ? a.name : "", ov.nameplateShowBounty !== false && a.bounty > 0 ? `(${a.bounty})` : ""].filter(Boolean).join(" ");
      let above = top - 2;
      if (label) {
        const sideColour = a.side === "player" ? theme.friend : theme.enemy;
        const t = text(label, a.x, top - 2, aliasPx * bs, (a.teamId >= 0 ? specColours?.get(a.teamId) : undefined) ?? sideColour);
        if (a.crowned) hud.drawCrown(a.x + t.width / 2 + 2 * bs, top - 2, aliasPx * bs, nowMs);
        above -= t.height + 2 * bs;
      }
      const chatAge = nowMs - a.chatAtMs;
      if (a.chat && chatAge >= 0 && chatAge < CHAT_BUBBLE_MS) {
        const alpha = chatAge > CHAT_BUBBLE_MS - 500 ? (CHAT_BUBBLE_MS - chatAge) / 500 : 1;
        const t = text(a.chat, a.x, above - 3 * bs, 12 * bs, "#f8fafc", alpha);
        scene.stats.chatBubbles++;
        bars.roundRect(a.x - t.width / 2 - 5 * bs, above - t.height - 6 * bs, t.width + 10 * bs, t.height + 6 * bs, 4 * bs).fill({ color: 0x0f172a, alpha: 0.75 * alpha });
      }
    }
    for (const [id, v] of actors)
      if (!seen.has(id)) {
        v.body.destroy(); v.thrust.destroy(); v.shadow.destroy(); v.shield.destroy(); v.mesh?.destroy(); hd.destroy(v);
        for (const p of v.puffs) p.sprite.destroy();
        actors.delete(id);
      }
  }

  /** A sprite that follows its vehicle, at an offset in the vehicle's frame (x right, y back from the nose). */
  function drawFollower(s: Sprite, ref: SpriteRef | null, a: ActorInfo, z: number, nowMs: number, offX = 0, offY = 0) {
    const sprite = ref ? sprites.get(ref) : null;
    if (!ref || !sprite) return;
    const col = loopColumn(sprite.columnCount, sprite.animTime, nowMs);
    tex.drawFrame(s, ref, sprite, directionalFrame(sprite, a.heading, col));
    s.rotation = turnsByRows(sprite) ? 0 : a.heading + Math.PI / 2;
    const t = a.heading + Math.PI / 2, c = Math.cos(t), sn = Math.sin(t);
    s.position.set(a.x + offX * c - offY * sn, a.y + offX * sn + offY * c);
    s.zIndex = z;
    s.visible = true;
  }

  // Smoke puffs behind a thrusting vehicle: one every smokeDelta × 10 ms (at least 50), at most
  // smokeCount alive per vehicle, each playing the smoke sprite's columns once where it was left.
  function smoke(v: ActorView, a: ActorInfo, nowMs: number, count: number, delta: number, offX: number, offY: number) {
    const ref = graphicRef(a.rec, "spriteSmoke");
    const sprite = ref ? sprites.get(ref) : null;
    const life = sprite ? Math.max(100, (sprite.animTime > 0 ? sprite.animTime : 50) * 10) : 0;
    v.puffs = v.puffs.filter((p) => {
      const alive = !!sprite && nowMs - p.bornMs < life;
      if (!alive) p.sprite.destroy();
      return alive;
    });
    if (!ref || !sprite || count <= 0) return;
    if (a.thrusting && a.alive && v.puffs.length < Math.min(16, count) && nowMs - v.lastPuffMs >= Math.max(50, delta * 10)) {
      v.lastPuffMs = nowMs;
      const t = a.heading + Math.PI / 2, c = Math.cos(t), sn = Math.sin(t);
      const ps = new Sprite(Texture.EMPTY);
      ps.anchor.set(0.5);
      ps.label = "smoke";
      ps.position.set(a.x + offX * c - offY * sn, a.y + offX * sn + offY * c);
      ps.zIndex = ySortZ(a.y, a.x) - 2;
      r.layers.vehicle.addChild(ps);
      v.puffs.push({ sprite: ps, bornMs: nowMs });
    }
    for (const p of v.puffs) {
      const col = Math.min(sprite.columnCount - 1, Math.floor(((nowMs - p.bornMs) / life) * sprite.columnCount));
      tex.drawFrame(p.sprite, ref, sprite, Math.min(sprite.frames.length - 1, col));
    }
  }

  return { draw };
}
