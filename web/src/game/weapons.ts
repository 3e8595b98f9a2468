// Weapon fire timing: prefire, firing cadence (at most 8 shots a step), magazine, reload lock, and
// the per-item memory kept across weapon switches.
import type { ProjectileDef } from "./projectileDef";

export const MAX_SHOTS_PER_STEP = 8;

export type WeaponPhase = "idle" | "prefiring" | "firing" | "reloading";

export interface WeaponState {
  phase: WeaponPhase;
  timer: number;
  ammo: number;
  capacity: number;
  prefireFrame: number;
  prefireTimer: number;
  lastShotMs: number;
  lastShotItemId: number;
  lastShotMsByItem: Map<number, number>;
  capacityItemId: number;
  reloadEndMs: number;
}

export function createWeaponState(): WeaponState {
  return {
    phase: "idle",
    timer: 0,
    ammo: 0,
    capacity: 0,
    prefireFrame: 0,
    prefireTimer: 0,
    lastShotMs: 0,
    lastShotItemId: -1,
    lastShotMsByItem: new Map(),
    capacityItemId: -1,
    reloadEndMs: 0,
  };
}

type ReloadFields = Pick<ProjectileDef, "reloadDelayNormal" | "reloadDelayAsync" | "reloadDelayPartial" | "reloadDelayAsyncPartial">;

const firstPositive = (a: number, b: number, c: number, d: number) => (a > 0 ? a : b > 0 ? b : c > 0 ? c : d > 0 ? d : 100);

export const reloadTimeMs = (s: ReloadFields) =>
  firstPositive(s.reloadDelayNormal, s.reloadDelayAsync, s.reloadDelayPartial, s.reloadDelayAsyncPartial) * 10;
export const partialReloadTimeMs = (s: ReloadFields) =>
  firstPositive(s.reloadDelayPartial, s.reloadDelayAsyncPartial, s.reloadDelayNormal, s.reloadDelayAsync) * 10;

const capacityOf = (def: ProjectileDef) => (def.ammoCapacity > 0 ? def.ammoCapacity : 0);
const isEmpty = (st: WeaponState) => st.capacity > 0 && st.ammo <= 0;

function shoot(st: WeaponState, def: ProjectileDef, now: number): void {
  st.lastShotMs = now;
  st.lastShotItemId = def.id;
  st.lastShotMsByItem.set(def.id, now);
  if (st.capacity > 0) {
    st.ammo--;
    if (st.ammo <= 0) {
      st.ammo = 0;
      st.reloadEndMs = Math.max(st.reloadEndMs, now + reloadTimeMs(def));
    }
  }
}

function stopEmpty(st: WeaponState, autoReload: boolean): void {
  st.phase = autoReload ? "reloading" : "idle";
  st.timer = 0;
}

/** Runs the weapon for `elapsedMs` × `speed`; returns the number of shots to fire now. */
export function weaponStep(
  st: WeaponState,
  elapsedMs: number,
  speed: number,
  def: ProjectileDef,
  prefireFrames: number,
  now: number,
  blockedUntil: number,
  prefireFrameTime: number,
  autoReload = true,
): number {
  if (!Number.isFinite(now) || now < blockedUntil) return 0;
  const dtRaw = elapsedMs * speed;
  const dt = Number.isFinite(dtRaw) && dtRaw > 0 ? dtRaw : 0;
  const interval = def.fireDelay * 10;
  const prefire = def.prefireDelay * 10;
  const cooldown = Math.max(interval, prefire);
  if (def.id !== st.capacityItemId) {
    const cap = capacityOf(def);
    if (cap !== st.capacity) st.ammo = cap;
    st.capacity = cap;
    st.capacityItemId = def.id;
  }
  if (st.reloadEndMs !== 0 && now >= st.reloadEndMs) st.reloadEndMs = 0;
  const reloadMs = reloadTimeMs(def);

  const locked = now < st.reloadEndMs;
  const last = st.lastShotMsByItem.get(def.id);
  if (locked || (last !== undefined && now - last < cooldown)) {
    if (isEmpty(st) && locked && autoReload && st.phase !== "reloading" && st.phase !== "prefiring") {
      st.phase = "reloading";
      st.timer = 0;
    } else if (st.phase === "idle" && prefire > 0 && !locked && !isEmpty(st) && now - st.lastShotMs >= interval) {
      st.phase = "prefiring";
      st.timer = 0;
      st.prefireFrame = 0;
      st.prefireTimer = 0;
    } else if (st.phase === "prefiring" || st.phase === "firing") {
      st.timer += dt;
    } else if (st.phase === "reloading") {
      st.timer += dt;
      if (st.timer >= reloadMs) {
        st.ammo = st.capacity;
        st.phase = prefire > 0 ? "idle" : "firing";
        st.timer = 0;
      }
    }
    return 0;
  }

  switch (st.phase) {
    case "idle":
      if (isEmpty(st)) {
        if (autoReload) stopEmpty(st, true);
        return 0;
      }
      if (prefire > 0) {
        st.phase = "prefiring";
        st.timer = 0;
        st.prefireFrame = 0;
        st.prefireTimer = 0;
        return 0;
      }
      st.phase = "firing";
      st.timer = 0;
      shoot(st, def, now);
      if (isEmpty(st)) stopEmpty(st, autoReload);
      return 1;
    case "prefiring": {
      st.timer += dt;
      st.prefireTimer += dt;
      const ft = prefireFrameTime > 0 ? prefireFrameTime : prefireFrames > 0 ? prefire / prefireFrames : 0;
      if (ft > 0) {
        while (st.prefireTimer >= ft) {
          st.prefireTimer -= ft;
          st.prefireFrame++;
        }
      }
      if (st.timer < prefire) return 0;
      shoot(st, def, now);
      st.timer = 0;
      if (isEmpty(st)) stopEmpty(st, autoReload);
      else st.phase = "idle";
      return 1;
    }
    case "firing": {
      st.timer += dt;
      let shots = 0;
      while (st.timer >= interval && shots < MAX_SHOTS_PER_STEP) {
        if (isEmpty(st)) {
          stopEmpty(st, autoReload);
          break;
        }
        shoot(st, def, now);
        shots++;
        st.timer -= interval;
        if (isEmpty(st)) {
          stopEmpty(st, autoReload);
          break;
        }
      }
      return shots;
    }
    case "reloading":
      if (!autoReload) {
        st.phase = "idle";
        return 0;
      }
      st.timer += dt;
      if (st.timer < reloadMs) return 0;
      st.ammo = st.capacity;
      st.timer = 0;
      if (prefire > 0) {
        st.phase = "idle";
        return 0;
      }
      st.phase = "firing";
      shoot(st, def, now);
      return 1;
  }
  return 0;
}

export interface WeaponMemory {
  ammo: number;
  reloadEndTime: number;
  grantTime: number;
}

export interface WeaponSwitch {
  memory: Map<number, WeaponMemory>;
  outgoing: ProjectileDef | null;
  incoming: ProjectileDef;
  now: number;
  ammoAvailable: boolean;
  incomingIsWarp: boolean;
  outgoingGrantTime: number;
  incomingGrantTime: number;
}

/** Remembers the outgoing weapon and loads the incoming one's remembered or fresh state. */
export function switchWeapon(st: WeaponState, sw: WeaponSwitch): void {
  const { memory, outgoing, incoming, now } = sw;
  if (outgoing !== null) {
    if (st.phase === "reloading") {
      const remaining = Math.max(0, reloadTimeMs(outgoing) - st.timer);
      memory.set(outgoing.id, { ammo: 0, reloadEndTime: st.reloadEndMs || now + remaining, grantTime: sw.outgoingGrantTime });
    } else if (st.capacity > 0 && st.ammo < st.capacity) {
      memory.set(outgoing.id, { ammo: st.ammo, reloadEndTime: st.reloadEndMs > now ? st.reloadEndMs : 0, grantTime: sw.outgoingGrantTime });
    } else {
      memory.delete(outgoing.id);
    }
  }
  let entry = memory.get(incoming.id);
  if (entry !== undefined && entry.grantTime !== sw.incomingGrantTime) {
    memory.delete(incoming.id);
    entry = undefined;
  }
  const cap = sw.incomingIsWarp ? 0 : capacityOf(incoming);
  st.capacity = cap;
  st.capacityItemId = incoming.id;
  st.timer = 0;
  st.phase = "idle";
  st.reloadEndMs = 0;
  st.prefireFrame = 0;
  st.prefireTimer = 0;
  if (entry === undefined) {
    st.ammo = cap;
  } else if (entry.reloadEndTime > 0 && !sw.ammoAvailable) {
    st.ammo = 0;
    entry.ammo = 0;
    entry.reloadEndTime = 0;
  } else if (entry.reloadEndTime > now) {
    st.phase = "reloading";
    st.ammo = 0;
    st.timer = Math.max(0, reloadTimeMs(incoming) - (entry.reloadEndTime - now));
    st.reloadEndMs = entry.reloadEndTime;
  } else if (entry.reloadEndTime > 0) {
    st.ammo = cap;
  } else {
    st.ammo = Math.min(entry.ammo, cap);
  }
}
