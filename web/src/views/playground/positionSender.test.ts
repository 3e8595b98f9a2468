import { describe, expect, it, vi } from "vitest";
import {
  DIR_FORWARD, DIR_STRAFE_LEFT, DIR_STRAFE_RIGHT, PositionSender, RepeatGuard, acknowledgedEquipment, carriesExtraCapacity,
  directionCode, f9Action, wirePosition,
  wireVelocity, wireYaw, type SenderFrame,
} from "./positionSender";

const still = { forward: false, backward: false, strafeLeft: false, strafeRight: false, thrust: false };

function frame(over: Partial<SenderFrame> = {}): SenderFrame {
  return {
    now: 10000, inZone: true, spectating: false, spectatingSince: 0, followedNetId: -1, vehicleConfirmed: true,
    x: 100, y: 200, direction: 0, vx: 0, vy: 0, energy: 50.7, health: 99.9, keys: still, fireHeld: false, activeEquip: [],
    ...over,
  };
}

describe("wire values", () => {
  it.each([
    [40000, -25536],
    [32767, 32767],
    [32768, -32768],
    [-5, 0],
    [12.6, 13],
    [70000, -1],
    [Number.NaN, 0],
  ])("position %d is sent as %d", (value, wire) => {
    expect(wirePosition(value)).toBe(wire);
  });

  it("reports a clamp beyond 16 bits once", () => {
    const log = vi.fn();
    const sender = new PositionSender(log);
    sender.tick(frame({ x: 70000 }));
    sender.tick(frame({ now: 10100, x: 80000 }));
    expect(log).toHaveBeenCalledTimes(1);
  });

  it("clamps velocities to the cap and wraps the yaw", () => {
    expect(wireVelocity(30000)).toBe(2000);
    expect(wireVelocity(-30000, 500)).toBe(-500);
    expect(wireVelocity(-4)).toBe(0);
    expect(wireYaw(-1)).toBe(239);
    expect(wireYaw(479.6)).toBe(0);
    expect(directionCode({ ...still, strafeLeft: true, strafeRight: true })).toBe(DIR_STRAFE_LEFT);
    expect(directionCode({ ...still, strafeRight: true })).toBe(DIR_STRAFE_RIGHT);
  });
});

describe("position sender", () => {
  it("sends at most every 45 ms while holding still and at once when strafing starts", () => {
    const sender = new PositionSender(vi.fn());
    const sent = [0, 16, 32, 48, 64, 80, 96].filter((t) => sender.tick(frame({ now: 10000 + t })));
    expect(sent).toEqual([0, 48, 96]);
    const strafe = sender.tick(frame({ now: 10100, keys: { ...still, strafeLeft: true } }));
    expect(strafe?.kind === "player" && strafe.update.direction).toBe(DIR_STRAFE_LEFT);
    expect(sender.tick(frame({ now: 10110, keys: { ...still, strafeLeft: true } }))).toBeUndefined();
  });

  it("fills the update from the frame", () => {
    const action = new PositionSender(vi.fn()).tick(frame({ vx: 123, vy: -456, direction: 250, keys: { ...still, forward: true } }));
    expect(action).toEqual({
      kind: "player",
      update: {
        energy: 50, health: 99, velocityX: 12, velocityY: -46, velocityZ: 0, positionX: 100, positionY: 200, positionZ: 0,
        yaw: 10, direction: DIR_FORWARD, itemId: 0, activeEquip: [],
      },
    });
  });

  it("reports each new shot once with its item and position", () => {
    const sender = new PositionSender(vi.fn());
    sender.tick(frame());
    const weapon = { itemId: 42, lastShotAt: 10005, shotX: 300, shotY: 400 };
    const shot = sender.tick(frame({ now: 10010, fireHeld: true, weapon }));
    expect(shot?.kind === "player" && [shot.update.itemId, shot.update.positionX, shot.update.positionY]).toEqual([42, 300, 400]);
    expect(sender.tick(frame({ now: 10020, fireHeld: true, weapon }))).toBeUndefined();
    const bad = sender.tick(frame({ now: 10030, fireHeld: true, weapon: { itemId: 20000, lastShotAt: 10025 } }));
    expect(bad?.kind === "player" && bad.update.itemId).toBe(0);
  });

  it("sends nothing out of a zone, before the hold-off or before the vehicle is confirmed (warned once)", () => {
    const log = vi.fn();
    const sender = new PositionSender(log);
    expect(sender.tick(frame({ inZone: false }))).toBeUndefined();
    sender.holdOffUntil = 11000;
    expect(sender.tick(frame())).toBeUndefined();
    sender.holdOffUntil = 0;
    expect(sender.tick(frame({ vehicleConfirmed: false }))).toBeUndefined();
    expect(sender.tick(frame({ now: 10100, vehicleConfirmed: false }))).toBeUndefined();
    expect(log).toHaveBeenCalledOnce();
  });

  it("sends the camera while spectating once the spectator vehicle is bound or the grace passed", () => {
    const sender = new PositionSender(vi.fn());
    const spec = { spectating: true, spectatingSince: 9000, followedNetId: 7 };
    expect(sender.tick(frame({ ...spec, spectatorVehicleBound: false }))).toBeUndefined();
    expect(sender.tick(frame({ ...spec, spectatorVehicleBound: undefined }))).toBeUndefined();
    expect(sender.tick(frame({ ...spec, now: 11000, camera: { x: 5, y: 6 } }))).toEqual({ kind: "spectator", x: 5, y: 6, followed: 7 });
    expect(sender.tick(frame({ ...spec, spectatorVehicleBound: true, camera: { x: 0, y: 0 } }))).toEqual({
      kind: "spectator", x: 8192, y: 8192, followed: 7,
    });
  });
});

describe("update contents", () => {
  it("carries the active utilities the server listed, at most 8, and a forced send goes out within 45 ms", () => {
    expect(acknowledgedEquipment([5, 9, 5, 7], [7, 5, 1])).toEqual([5, 7]);
    expect(acknowledgedEquipment([1, 2, 3, 4, 5, 6, 7, 8, 9, 10], [1, 2, 3, 4, 5, 6, 7, 8, 9, 10])).toHaveLength(8);
    expect(acknowledgedEquipment([5], [])).toEqual([]);
    const sender = new PositionSender(() => {});
    const first = sender.tick(frame({ activeEquip: [5, 7] }));
    expect(first?.kind === "player" && first.update.activeEquip).toEqual([5, 7]);
    expect(sender.tick(frame({ now: 10010 }))).toBeUndefined();
    expect(sender.tick(frame({ now: 10010, forced: true }))?.kind).toBe("player");
  });

  it("logs a zero energy pool with an extra-capacity item once and still sends 0", () => {
    const items = [{ id: 3, extraCapacity: 500 }, { id: 4, extraCapacity: 0 }];
    expect([carriesExtraCapacity([4], items), carriesExtraCapacity([4, 3], items)]).toEqual([false, true]);
    const log = vi.fn();
    const sender = new PositionSender(log);
    expect(sender.tick(frame({ energy: 0.4, extraCapacity: false }))).toBeDefined();
    expect(log).not.toHaveBeenCalled();
    const sent = [10100, 10200].map((now) => sender.tick(frame({ now, energy: 0.4, extraCapacity: true })));
    expect(sent.map((a) => a?.kind === "player" && a.update.energy)).toEqual([0, 0]);
    expect(log).toHaveBeenCalledTimes(1);
  });
});

describe("F9", () => {
  it("acts once for two presses within a second", () => {
    const guard = new RepeatGuard();
    expect([0, 400, 999, 1000, 1500, 2100].map((t) => guard.accept(t))).toEqual([true, false, false, true, false, true]);
  });

  it.each([
    [{ spectating: true, playMode: "spectator", connected: true, ownPlayerId: 3 }, { kind: "spectator-only" }],
    [{ spectating: true, playMode: "all", connected: true, ownPlayerId: 3 }, { kind: "join", playerId: 3 }],
    [{ spectating: true, playMode: "all", connected: true }, { kind: "no-identity" }],
    [{ spectating: false, playMode: "all", connected: true, countdownRunning: true }, { kind: "cancel-countdown" }],
    [{ spectating: false, playMode: "all", connected: true }, { kind: "go-spectator-countdown", delaySeconds: 3 }],
    [{ spectating: true, playMode: "all", connected: false }, { kind: "leave-spectator-offline" }],
  ] as const)("%j", (situation, outcome) => {
    expect(f9Action({ countdownRunning: false, spectateDelaySeconds: 3, ...situation })).toEqual(outcome);
  });
});
