// Builds the run-time map objects from a level's object file entries.
import { LioType, type LioEntry } from "../../formats/lio";
import { emptyMapObjects, randomPointIn, type Area, type MapObjectSystem, type SoundRef } from "./mapObjects";

const n = (v: unknown, d = 0) => (typeof v === "number" && Number.isFinite(v) ? v : d);
/** Object sizes are bounded like level sides so a hostile file cannot make huge areas or tile lists. */
const MAX_SIDE = 4096 * 16;

export interface LioBuildOptions {
  /** World position of the map origin. */
  originX?: number; originY?: number;
  /** The level's physics plane, which doors write into. */
  physics?: Uint8Array | null; physicsWidth?: number;
}

const blobText = (v: unknown) => (typeof v === "string" && v !== "None" ? v.trim() : "");
/** A sound field (or a name/id pair); null when it names nothing. */
export function soundRef(v: unknown, id?: unknown): SoundRef | null {
  const rec = v && typeof v === "object" ? (v as Record<string, unknown>) : null;
  const blobName = blobText(rec ? rec.blobName : v);
  const blobId = blobText(rec ? rec.blobId : id);
  return blobName && blobId ? { blobName, blobId } : null;
}

function areaOf(e: LioEntry, o: LioBuildOptions): Area {
  const g = e.general;
  return {
    x: n(g.offsetX) - (o.originX ?? 0), y: n(g.offsetY) - (o.originY ?? 0),
    hw: Math.min(MAX_SIDE, Math.abs(n(g.width))) / 2, hh: Math.min(MAX_SIDE, Math.abs(n(g.height))) / 2,
  };
}

export function buildMapObjects(entries: readonly LioEntry[], o: LioBuildOptions = {}, random: () => number = Math.random): MapObjectSystem {
  const sys = emptyMapObjects();
  sys.physics = o.physics ?? null;
  sys.physicsWidth = o.physicsWidth ?? 0;
  const height = sys.physics && sys.physicsWidth > 0 ? Math.floor(sys.physics.length / sys.physicsWidth) : 0;
  for (const e of entries) {
    const t = e.typeData;
    const id = n(e.general.id);
    const area = areaOf(e, o);
    switch (e.general.type) {
      case LioType.Door: {
        const tx0 = Math.floor((area.x - area.hw) / 16) + n(t.relativePhysicsTileX);
        const ty0 = Math.floor((area.y - area.hh) / 16) + n(t.relativePhysicsTileY);
        const w = Math.min(256, Math.max(1, n(t.physicsWidth, 1))), h = Math.min(256, Math.max(1, n(t.physicsHeight, 1)));
        const tiles: { x: number; y: number; value: number }[] = [];
        if (sys.physics)
          for (let y = ty0; y < ty0 + h; y++)
            for (let x = tx0; x < tx0 + w; x++)
              if (x >= 0 && y >= 0 && x < sys.physicsWidth && y < height) tiles.push({ x, y, value: sys.physics[y * sys.physicsWidth + x] });
        const door = {
          id, area, isOpen: n(t.initialState) !== 0, inverseState: n(t.inverseState) !== 0, autoCloseTimer: 0, autoCloseDelay: 0,
          linkedDoorId: n(t.linkedDoorId), animFrame: 0, animTimer: 0, totalFrames: 1, tiles,
          openSound: soundRef(t.openSound), closeSound: soundRef(t.closeSound),
        };
        sys.doors.push(door);
        if (door.isOpen !== door.inverseState && sys.physics) for (const tl of tiles) sys.physics[tl.y * sys.physicsWidth + tl.x] = 0;
        break;
      }
      case LioType.Switch:
        sys.switches.push({
          id, area, isActive: n(t.switchState) !== 0, cooldownTimer: 0, switchDelay: n(t.switchDelay),
          doorIds: Array.isArray(t.doorIds) ? (t.doorIds as unknown[]).map((v) => n(v)) : [], frequency: n(t.frequency, -1),
          wasInside: false, autoCloseDelay: n(t.autoCloseDelay), ammoOverridesLogic: n(t.ammoOverridesLogic) !== 0,
          frequencyOverridesLogic: n(t.frequencyOverridesLogic) !== 0, ammoOverridesFrequency: n(t.ammoOverridesFrequency) !== 0,
          logicOverridesFrequency: n(t.logicOverridesFrequency) !== 0, sound: soundRef(t.switchSoundBlobName, t.switchSoundBlobId),
          skillLogic: typeof t.skillLogic === "string" ? t.skillLogic : "",
        });
        break;
      case LioType.Portal:
        sys.portals.push({ id, area, cooldownTimer: 0, reuseDelay: n(t.reuseDelay), frequency: n(t.frequency, -1), destinationWarpGroup: n(t.destinationWarpGroup), wasInside: false,
          sound: soundRef(t.portalSoundBlobName, t.portalSoundBlobId) });
        break;
      case LioType.WarpField:
        sys.warpFields.push({ id, area, group: n(t.warpGroup), warpMode: n(t.warpMode), warpModeParameter: n(t.warpModeParameter), huntFrequency: n(e.general.huntFrequency),
          minPlayerCount: n(t.minPlayerCount), maxPlayerCount: n(t.maxPlayerCount), skillLogic: typeof t.skillLogic === "string" ? t.skillLogic : "" });
        break;
      case LioType.Hide: {
        const count = Math.min(256, Math.max(0, Math.floor(n(t.initialCount))));
        sys.hides.push({
          id, hideId: n(t.hideId), area, succeedDelay: n(t.succeedDelay), attemptDelay: n(t.attemptDelay), probability: n(t.probability),
          pollElapsed: 0, hadSuccess: false, minPlayerDistance: n(t.minPlayerDistance), maxPlayerDistance: n(t.maxPlayerDistance, 99999) || 99999,
          maxTypeInArea: n(t.maxTypeInArea, -1), maxTypeInLevel: n(t.maxTypeInLevel, -1), hideQuantity: n(t.hideQuantity, 1) || 1,
          assignFrequency: n(t.assignFrequency, -1),
          spawns: Array.from({ length: count }, () => ({ ...randomPointIn(area, random), alive: true, respawnTimer: 0 })),
        });
        break;
      }
      case LioType.Sound:
        sys.sounds.push({ id, area, cooldownTimer: 0, playOdds: n(t.playOdds, 1000), triggerDelay: n(t.triggerDelay, 500), soundVolume: n(t.soundVolume, 1), wasInside: false,
          sound: soundRef(t.soundBlobName, t.soundBlobId) });
        break;
      case LioType.Text:
        sys.texts.push({ id, area, text: typeof t.text === "string" ? t.text : "", wasInside: false });
        break;
      case LioType.Flag:
        sys.flags.push({
          id, x: area.x, y: area.y, homeX: area.x, homeY: area.y, isCarried: false, carriedByBotIdx: -1, dropTimer: 0, pickupCooldown: 0,
          ownerTeam: -1, pickupDelay: n(t.pickupDelay), dropDelay: n(t.dropDelay), flagOwnedWhenCarried: n(t.flagOwnedWhenCarried) !== 0,
          flagOwnedWhenDropped: n(t.flagOwnedWhenDropped) !== 0, carriable: n(t.flagCarriable, 1) !== 0, netInactive: false, lastCarrierId: -1,
        });
        break;
    }
  }
  return sys;
}
