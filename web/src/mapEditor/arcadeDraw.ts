// Draws one arcade frame on a 2D canvas.
import { POWER_UPS, POWER_UP_RADIUS, powerUpSecondsLeft, type PowerUpType } from "./arcade/arcadePowerUps";
import type { ArcadeState } from "./arcade/arcadeStep";
import { laserEnd } from "./arcade/arcadeAbilities";

export function drawArcade(ctx: CanvasRenderingContext2D, state: ArcadeState): void {
  const { width, height } = state.field;
  ctx.fillStyle = "#05060c";
  ctx.fillRect(0, 0, width, height);
  ctx.strokeStyle = "#c8c8d0";
  ctx.lineWidth = 1.5;
  for (const a of state.asteroids) {
    ctx.save();
    ctx.translate(a.position.x, a.position.y);
    ctx.rotate((a.rotation * Math.PI) / 180);
    ctx.beginPath();
    a.outline.forEach((p, i) => (i === 0 ? ctx.moveTo(p.x, p.y) : ctx.lineTo(p.x, p.y)));
    ctx.closePath();
    ctx.stroke();
    ctx.restore();
  }
  for (const boss of state.bosses) {
    ctx.strokeStyle = boss.invincible > 0 ? "#888" : "#ff4466";
    ctx.beginPath();
    ctx.arc(boss.position.x, boss.position.y, boss.size, 0, Math.PI * 2);
    ctx.stroke();
    ctx.fillStyle = "#ff4466";
    ctx.fillRect(boss.position.x - boss.size, boss.position.y - boss.size - 10, (2 * boss.size * boss.health) / boss.maxHealth, 4);
    ctx.fillText(boss.name, boss.position.x - boss.size, boss.position.y - boss.size - 14);
  }
  for (const p of state.powerUps) {
    const look = POWER_UPS[p.type];
    ctx.strokeStyle = look.color;
    ctx.beginPath();
    ctx.arc(p.position.x, p.position.y, POWER_UP_RADIUS, 0, Math.PI * 2);
    ctx.stroke();
    ctx.fillStyle = look.color;
    ctx.font = "14px sans-serif";
    ctx.fillText(look.icon, p.position.x - 6, p.position.y + 5);
  }
  ctx.fillStyle = "#ff5577";
  for (const b of state.bossBullets) ctx.fillRect(b.position.x - 2.5, b.position.y - 2.5, 5, 5);
  drawAbilities(ctx, state);
  ctx.fillStyle = "#ffee88";
  for (const b of state.bullets) ctx.fillRect(b.position.x - 1.5, b.position.y - 1.5, 3, 3);
  const ship = state.ship;
  if (state.invulnerable % 10 < 6) {
    ctx.save();
    ctx.translate(ship.position.x, ship.position.y);
    ctx.rotate((ship.rotation * Math.PI) / 180);
    ctx.strokeStyle = state.shields > 0 ? "#00ffff" : "#ffffff";
    ctx.beginPath();
    ctx.moveTo(14, 0);
    ctx.lineTo(-10, 9);
    ctx.lineTo(-6, 0);
    ctx.lineTo(-10, -9);
    ctx.closePath();
    ctx.stroke();
    ctx.restore();
  }
  ctx.fillStyle = "#ffffff";
  ctx.font = "14px monospace";
  ctx.fillText(`Score ${state.score}   Level ${state.level}   Lives ${state.lives}   Shields ${state.shields}`, 12, 20);
  let badge = 40;
  for (const [type, frames] of Object.entries(state.activePowerUps) as [PowerUpType, number][]) {
    ctx.fillStyle = POWER_UPS[type].color;
    ctx.fillText(`${POWER_UPS[type].icon} ${POWER_UPS[type].label} ${powerUpSecondsLeft(frames)}s`, 12, badge);
    badge += 18;
  }
  ctx.fillStyle = "#ffffff";
  ctx.fillText(state.autopilot ? "🤖 AI is flying... Click or press a key to take control" : "🎮 MANUAL CONTROL", 12, height - 12);
}

/** Gravity wells, mines, missiles, the laser and the tractor beam. */
function drawAbilities(ctx: CanvasRenderingContext2D, state: ArcadeState): void {
  const a = state.abilities;
  const ship = state.ship.position;
  for (const well of a.wells) {
    ctx.strokeStyle = "#aa66ff";
    ctx.beginPath();
    ctx.arc(well.position.x, well.position.y, 20 + (well.life % 30), 0, Math.PI * 2);
    ctx.stroke();
  }
  ctx.fillStyle = "#ff4444";
  for (const mine of a.mines) ctx.fillRect(mine.position.x - 4, mine.position.y - 4, 8, 8);
  ctx.fillStyle = "#ffaa00";
  for (const m of a.missiles) ctx.fillRect(m.position.x - 3, m.position.y - 3, 6, 6);
  if (a.laserOn) {
    const end = laserEnd(state.ship);
    ctx.strokeStyle = "#ff2266";
    ctx.lineWidth = 3;
    ctx.beginPath();
    ctx.moveTo(ship.x, ship.y);
    ctx.lineTo(end.x, end.y);
    ctx.stroke();
    ctx.lineWidth = 1;
  }
  if (a.tractorOn) {
    ctx.strokeStyle = "rgba(0, 255, 200, 0.4)";
    ctx.beginPath();
    ctx.arc(ship.x, ship.y, 250, 0, Math.PI * 2);
    ctx.stroke();
  }
}
