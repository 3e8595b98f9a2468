// The arcade's power-ups and boss attacks: drops that last 600 frames on the field, timed
// effects once picked up, and each boss type's bullet pattern (the patterns are ours).
import type { RandomSource } from "../../game/random";
import type { ArcadeBossType, Vec } from "./arcadeRules";

export type PowerUpType = "rapidfire" | "shield" | "spreadshot" | "speedboost";

export const POWER_UPS: Record<PowerUpType, { label: string; color: string; icon: string }> = {
  rapidfire: { label: "RAPID FIRE", color: "#ff6600", icon: "⚡" },
  shield: { label: "SHIELD", color: "#00ffff", icon: "🛡" },
  spreadshot: { label: "SPREAD SHOT", color: "#ff00ff", icon: "✦" },
  speedboost: { label: "SPEED BOOST", color: "#00ff00", icon: "↑" },
};
export const POWER_UP_TYPES = Object.keys(POWER_UPS) as PowerUpType[];
export const POWER_UP_FIELD_FRAMES = 600;
/** How long a picked-up effect lasts (ours): 10 s. */
export const POWER_UP_EFFECT_FRAMES = 600;
export const POWER_UP_RADIUS = 14;

export interface FieldPowerUp {
  type: PowerUpType;
  position: Vec;
  life: number;
}

export type ActivePowerUps = Partial<Record<PowerUpType, number>>;

export function dropPowerUp(position: Vec, random: RandomSource): FieldPowerUp {
  return { type: POWER_UP_TYPES[Math.floor(random() * POWER_UP_TYPES.length)]!, position: { ...position }, life: POWER_UP_FIELD_FRAMES };
}

/** Remaining whole seconds of an active effect, for its badge. */
export function powerUpSecondsLeft(frames: number): number {
  return Math.ceil(frames / 60);
}

/** Shot angles (degrees, from the heading) of one trigger pull. */
export function shotAngles(active: ActivePowerUps): number[] {
  return (active.spreadshot ?? 0) > 0 ? [-15, 0, 15] : [0];
}

export function fireCooldownFactor(active: ActivePowerUps): number {
  return (active.rapidfire ?? 0) > 0 ? 0.5 : 1;
}

export function speedFactor(active: ActivePowerUps): number {
  return (active.speedboost ?? 0) > 0 ? 1.5 : 1;
}

export interface BossBullet {
  position: Vec;
  velocity: Vec;
  life: number;
}

const BOSS_BULLET_SPEED = 3.5;
const BOSS_BULLET_LIFE = 180;

function ring(from: Vec, count: number, offset: number): BossBullet[] {
  return Array.from({ length: count }, (_, i) => {
    const a = offset + (i / count) * Math.PI * 2;
    return { position: { ...from }, velocity: { x: Math.cos(a) * BOSS_BULLET_SPEED, y: Math.sin(a) * BOSS_BULLET_SPEED }, life: BOSS_BULLET_LIFE };
  });
}

function fan(from: Vec, at: Vec, count: number, spreadDeg: number): BossBullet[] {
  const aim = Math.atan2(at.y - from.y, at.x - from.x);
  return Array.from({ length: count }, (_, i) => {
    const a = aim + (((i - (count - 1) / 2) * spreadDeg) * Math.PI) / 180;
    return { position: { ...from }, velocity: { x: Math.cos(a) * BOSS_BULLET_SPEED, y: Math.sin(a) * BOSS_BULLET_SPEED }, life: BOSS_BULLET_LIFE };
  });
}

/** One attack of a boss at the ship; `frame` turns the ring patterns. */
export function bossAttack(type: ArcadeBossType, name: string, from: Vec, ship: Vec, frame: number): BossBullet[] {
  switch (type) {
    case "eye":
      return fan(from, ship, 3, 12);
    case "serpent":
      return ring(from, 6, frame * 0.05);
    case "split":
      return fan(from, ship, 2, 20);
    case "shield":
      return ring(from, 8, 0);
    case "beam":
      return fan(from, ship, 5, 6);
    case "twin":
      return name === "AEGIS" ? ring(from, 4, frame * 0.1) : fan(from, ship, 3, 8);
  }
}
