// Where a hunting bot heads: the live enemies, nearest first. A far enemy is approached from a
// point off to its side or along a lane, chosen per bot and per 75-second window so the bots of a
// team spread out instead of queuing on one line.

export interface HuntBot {
  playerId: number;
  x: number;
  y: number;
}

export interface HuntEnemy {
  id: number;
  x: number;
  y: number;
  health: number;
}

export interface HuntTarget {
  enemyId: number;
  x: number;
  y: number;
}

const NEAR_PX = 900;
const BLEND_PX = 1600;
const WINDOW_MS = 75000;
const GOLDEN = 2654435761;

export const botSeed = (playerId: number) => Math.imul((playerId + 7) >>> 0, GOLDEN) >>> 0;
export const windowSeed = (epochMs: number) => Math.imul((Math.floor(epochMs / WINDOW_MS) + 13) >>> 0, GOLDEN) >>> 0;

/** The flank side: −1, 0 (straight at the enemy) or 1. */
export function flankSide(e: number, s: number): number {
  const roll = s % 10;
  if (roll >= 7) return ((s >>> 4) % 3) - 1;
  if (roll >= 4) return e % 2 === 0 ? -1 : 1;
  return (e % 3) - 1;
}

export function huntTargets(bot: HuntBot, enemies: readonly HuntEnemy[], epochMs: number, mapPx: { width: number; height: number } | null): HuntTarget[] {
  const e = botSeed(bot.playerId);
  const s = windowSeed(epochMs);
  return enemies
    .filter((enemy) => enemy.health > 0)
    .map((enemy) => ({ enemy, d: Math.hypot(enemy.x - bot.x, enemy.y - bot.y) }))
    .sort((a, b) => a.d - b.d)
    .map(({ enemy, d }) => {
      const weight = Math.min(1, Math.max(0, (d - NEAR_PX) / BLEND_PX));
      if (weight === 0) return { enemyId: enemy.id, x: enemy.x, y: enemy.y };
      if ((s >>> 12) % 5 === 0 && mapPx) {
        const laneX = (bot.x + enemy.x) / 2 + (((e >>> 3) % 700) - 350);
        const laneY = mapPx.height * ((s >>> 16) % 3 < 2 ? 0.76 : 0.24);
        return { enemyId: enemy.id, x: enemy.x + (laneX - enemy.x) * weight, y: enemy.y + (laneY - enemy.y) * weight };
      }
      const side = flankSide(e, s);
      if (side === 0) return { enemyId: enemy.id, x: enemy.x, y: enemy.y };
      const ux = (enemy.x - bot.x) / d;
      const uy = (enemy.y - bot.y) / d;
      const offset = side * (500 + ((e >>> 8) % 500)) * weight;
      return { enemyId: enemy.id, x: enemy.x - uy * offset, y: enemy.y + ux * offset };
    });
}
