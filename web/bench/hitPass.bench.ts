// The frame's hit pass under load: 100 bodies (local bots and remote players), 16 enemy turrets and
// 4,000 flying projectiles on a 256 x 256 tile map, stepped as the canvas steps a frame (flight, proximity
// fuses, contact hits through the 128 px grid, blasts, turrets). A second case times the contact test
// alone, with the grid and with every target tested, so the grid's gain shows on its own.
// Run: cd web && npx vitest bench --run bench/hitPass.bench.ts
import { bench, describe } from "vitest";
import { ItemType } from "../src/formats/itm";
import { contactHit, type HitTarget } from "../src/game/hitDetection";
import { createHitGrid, hitCandidates, rebuildHitGrid } from "../src/game/hitGrid";
import { createCombatState } from "../src/game/combatRules";
import { projectileDef } from "../src/game/projectileDef";
import { fireProjectile } from "../src/game/projectiles";
import { mulberry32 } from "../src/game/random";
import { emptyLevel } from "../src/game/terrain";
import { turretOf } from "../src/game/world/hideVehicles";
import { setCombatItems } from "../src/play/combatSection";
import { createGameHandle } from "../src/play/gameHandle";
import { createGameWorld, setLevel, stepGame } from "../src/play/gameWorld";
import { attach } from "../src/play/mapObjectState";

const MAP_PX = 256 * 16;
const SHELL = { id: 10, itemType: ItemType.Projectile, muzzleVelocity: 900, aliveTime: 1e9, bounceCount: 1e9, horizontalBounceSpeed: 1000,
  damageKineticInner: 1, damageKineticRadius: 8, proximityRadius: 0 };
const TOWER = { id: 7, type: 5, hitpoints: 1e9, triggerRadius: 20, inventoryItems: [] };

function loadedWorld() {
  const r = mulberry32(9);
  let now = 1000;
  const w = createGameWorld(() => now, mulberry32(4));
  setLevel(w, emptyLevel(256, 256), { id: 1, triggerRadius: 16, lowZ: 0, highZ: 400, hitpoints: 1e9 });
  w.defs.set(10, projectileDef(SHELL));
  setCombatItems(w, [SHELL]);
  w.config.godMode = true;
  const h = createGameHandle(w);
  for (let i = 0; i < 80; i++) {
    const d = h.spawnDummy(`Bot${i}`, r() * MAP_PX, r() * MAP_PX, i % 2 ? "enemy" : "player");
    Object.assign(w.dummies.list[d], { hp: 1e9, maxHp: 1e9 });
  }
  for (let i = 0; i < 20; i++) {
    h.spawnNetPlayer(100 + i, `Remote${i}`, "enemy", 2, 1);
    h.updateNetPlayer(100 + i, r() * MAP_PX, r() * MAP_PX, 0, 0, 0, 600);
  }
  const a = attach(w);
  for (let i = 0; i < 16; i++)
    a.hv.turrets.push(turretOf(TOWER, a.catalog, { key: `t${i}`, type: 7, x: r() * MAP_PX, y: r() * MAP_PX, playerSide: false, netTeamId: 1, hideId: -7, spawn: null }));
  const def = w.defs.get(10)!;
  for (let i = 0; i < 4000; i++)
    fireProjectile(w.projectiles, def, { x: r() * MAP_PX, y: r() * MAP_PX, owner: i % 2 ? "player" : "dummy_enemy", ownerDummyIdx: -1, aim: r() * 6.283, baseHeight: 500 }, false);
  return { w, step: () => stepGame(w, 16, 16, (now += 16)) };
}

describe("hit pass, 100 bodies, 16 turrets, 4,000 projectiles", () => {
  const { step } = loadedWorld();
  bench("one frame of the game step", step, { time: 3000 });
});

describe("contact test of 4,000 projectiles against 100 bodies", () => {
  const r = mulberry32(3);
  const targets: HitTarget[] = Array.from({ length: 100 }, (_, i) => ({
    idx: i, name: `t${i}`, x: r() * MAP_PX, y: r() * MAP_PX, side: i % 2 ? "enemy" : "player", netTeamId: -1, isRemote: false,
    vehicle: { triggerRadius: 16 }, state: createCombatState(100, 0), bounty: 0,
  }));
  const shots = Array.from({ length: 4000 }, () => ({ x: r() * MAP_PX, y: r() * MAP_PX, z: 20, alive: true, itemId: 10, owner: "player",
    ownerDummyIdx: -1, ownerNetTeamId: -1, proxTargetIdx: -1, proxPrevDistSq: 0, proxTimeout: 0 }));
  const grid = createHitGrid();
  bench("through the 128 px grid (rebuilt each frame)", () => {
    rebuildHitGrid(grid, targets.length, (i) => targets[i].x, (i) => targets[i].y, () => true, 16);
    for (const s of shots) contactHit(s, SHELL, targets, false, hitCandidates(grid, s.x, s.y, 0));
  });
  bench("every target tested", () => {
    for (const s of shots) contactHit(s, SHELL, targets);
  });
});
