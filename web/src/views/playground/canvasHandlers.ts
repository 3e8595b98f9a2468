// What the playground does with the game canvas's actions and callbacks: interface sounds of the
// zone, the crown graphic, the player's class for map objects and the pick-up menu, resetting the
// dummies, the private-message chat and the store's toggles.
import type { Skill } from "../../formats/rpg";
import { evaluateSkillLogic, type SkillLogicHolder } from "../../game/skillLogic";
import type { SoundRef } from "../../game/world/mapObjects";
import { followNextProjectile } from "../../play/cameraControl";
import { applyCanvasAction } from "../../play/canvasStoreActions";
import type { GameWorld } from "../../play/gameWorld";
import type { MapObjectNet } from "../../play/mapObjectState";
import type { ZoneAssets } from "../../play/zoneAssets";
import { UI_WAV_KEYS, type ZoneSettings } from "../../formats/zoneCfg";
import { zoneWorldSounds, type WorldSounds } from "../../play/worldSounds";
import { graphicSetting, type ZoneScene } from "../../play/zoneScene";
import { followFilterAllows, readFollowFilter } from "../../stores/followFilter";
import { useInventoryStore, useItemGroupStore, usePlaygroundStore } from "../../stores/useGameStores";

type Store = Pick<typeof usePlaygroundStore, "getState" | "setState">;

type Rec = Record<string, unknown>;
const num = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? v : 0);

/**
 * The zone's interface sounds: "archive, entry" values of [Uiwav]; a sound the zone does not name
 * comes from the "uiwav" archive under its key.
 */
export function uiSoundSet(named: Partial<ZoneSettings["uiWavs"]>): Map<string, SoundRef> {
  const set = new Map<string, SoundRef>();
  for (const name of UI_WAV_KEYS) set.set(name, named[name] ?? { blobName: "uiwav", blobId: name.toLowerCase() });
  return set;
}

/**
 * The player's class and skills for class logic: the class of the vehicle driven, and the skills the
 * server reports (connected) or those whose default vehicle it is. Null while the class is not above 0:
 * class logic is then not checked.
 */
export function playerHolder(vehicle: Rec | null | undefined, skills: readonly Skill[] | undefined, owned: ReadonlySet<number> | null): SkillLogicHolder | null {
  const classId = num(vehicle?.classId);
  if (classId <= 0) return null;
  if (owned && owned.size > 0) return { classId, skills: owned };
  if (!skills) return { classId, skills: null };
  const vid = num(vehicle?.id);
  return { classId, skills: new Set(skills.filter((s) => s.defaultVehicleId === vid).map((s) => s.skillId)) };
}

/** Whether the holder may use an item (its skill logic); everything without a holder. */
export function itemUsableBy(holder: SkillLogicHolder | null, item: Rec | undefined): boolean {
  if (!holder || !item) return true;
  const logic = typeof item.skillLogic === "string" ? item.skillLogic : "";
  return logic.trim() === "" || evaluateSkillLogic(logic, holder);
}

/** Loads the crown graphic into the zone scene; rejects with the reason when it cannot be shown. */
export async function loadCrownGraphic(scene: ZoneScene | null, graphic: string | undefined): Promise<void> {
  const ref = graphicSetting(graphic, null);
  if (!ref) throw new Error(graphic ? `unusable crownGraphic "${graphic}"` : "the zone names no crownGraphic");
  if (!scene) throw new Error("no zone scene");
  await scene.sprites.load([ref]);
  if (!scene.sprites.has(ref)) throw new Error(`${ref.archive}::${ref.entry} unavailable`);
}

/** Training dummies and local bots back to full health and energy, alive, stopped and without orders. */
export function resetDummies(w: GameWorld): number {
  let n = 0;
  for (const d of w.dummies.list) {
    if (d.isNetPlayer) continue;
    d.hp = d.maxHp;
    d.energy = d.maxEnergy;
    d.alive = true;
    d.body.vx = d.body.vy = 0;
    d.orderQueue.length = 0;
    d.lastDamagedByIdx = -1;
    n++;
  }
  return n;
}

export interface CanvasActionDeps {
  world: () => GameWorld | undefined;
  /** Spectate (or follow offline) the dummy at this index. */
  spectate: (index: number) => void;
  /** Zoom the camera to this factor. */
  zoom: (factor: number) => void;
  /** Put this text in the chat input and focus it. */
  openChat: (text: string) => void;
  playUiSound: (name: string) => void;
  feedback: (text: string) => void;
  /** Ctrl+Shift+R: starts or stops the screen recorder. */
  toggleRecorder?: () => void;
}

/** The zone's "Follow Projectile" filter over the item names; none when no weapon is chosen. */
function followFilterOf(zone: string): ((itemId: number) => boolean) | undefined {
  const names = zone ? readFollowFilter(zone) : [];
  if (names.length === 0) return undefined;
  const items = useInventoryStore.getState().allItems;
  return (itemId) => followFilterAllows(names, items.find((i) => i.id === itemId)?.name);
}

/** Carries out a canvas action; false when nothing takes it. */
export function handleCanvasAction(action: string, detail: unknown, deps: CanvasActionDeps, store: Store = usePlaygroundStore): boolean {
  const idx = typeof detail === "number" && Number.isInteger(detail) ? detail : -1;
  switch (action) {
    case "spectate":
      if (idx < 0) return false;
      deps.spectate(idx);
      return true;
    case "followProjectile": {
      // spectate the shooter; the camera rides its next shot, then returns to it
      const w = deps.world();
      if (idx < 0 || !w) return false;
      deps.spectate(idx);
      followNextProjectile(w, idx, followFilterOf(useItemGroupStore.getState().zone));
      return true;
    }
    case "zoomTo":
      if (idx < 0) return false;
      deps.spectate(idx);
      deps.zoom(1.5);
      return true;
    case "openChat":
      if (typeof detail !== "string") return false;
      deps.openChat(detail);
      return true;
    case "playSound":
      deps.playUiSound(detail === "pick" ? "pickMenu" : String(detail));
      return true;
    case "toggleRecorder":
      deps.toggleRecorder?.();
      return true;
    case "resetDummies": {
      const w = deps.world();
      if (w) deps.feedback(`Reset ${resetDummies(w)} dummies`);
      return true;
    }
    case "utilities":
    case "changeClass":
      // the dummy panel (utilities and class) with this dummy selected
      if (idx < 0) return false;
      store.setState({ selectedPlayerIndex: idx });
      if (store.getState().playgroundPanels.activePanel !== "dummy") store.getState().togglePanel("dummy");
      return true;
    default:
      return applyCanvasAction(action, detail, store);
  }
}

export interface CanvasLinkEnv {
  world: () => GameWorld | undefined;
  /** The skills the server reports for the player; null offline. */
  ownedSkills: () => ReadonlySet<number> | null;
  /** A short flash over the canvas (a warp). */
  flash: () => void;
  sounds?: (folder: string) => Pick<WorldSounds, "play">;
}

/** The playground's side of the canvas callbacks for the zone loaded now. */
export class PlaygroundCanvasLink {
  volume = 1;
  scene: ZoneScene | null = null;
  private sounds: Pick<WorldSounds, "play"> | null = null;
  private ui = uiSoundSet({});
  private skills: readonly Skill[] | undefined;
  private items = new Map<number, Rec>();
  constructor(private readonly env: CanvasLinkEnv) {}

  setZone(folder: string, zone: Pick<ZoneSettings, "uiWavs">, assets: Pick<ZoneAssets, "skills" | "items">): void {
    this.sounds = (this.env.sounds ?? zoneWorldSounds)(folder);
    this.ui = uiSoundSet(zone.uiWavs);
    this.skills = assets.skills?.skills;
    this.items = new Map((assets.items?.items ?? []).map((i) => [i.id, i as unknown as Rec]));
  }

  holder = (): SkillLogicHolder | null => playerHolder(this.env.world()?.vehicle, this.skills, this.env.ownedSkills());

  playUiSound = (name: string): void => {
    const ref = this.ui.get(name);
    if (ref && this.sounds) void this.sounds.play(ref, this.volume, 0);
  };

  /** The callbacks the map objects and menus of the canvas take from the playground. */
  callbacks(): Pick<MapObjectNet, "playUiSound" | "onWarpFlash" | "loadCrown" | "holder" | "itemUsable"> {
    return {
      playUiSound: this.playUiSound,
      onWarpFlash: () => this.env.flash(),
      loadCrown: (graphic) => loadCrownGraphic(this.scene, graphic),
      holder: this.holder,
      itemUsable: (id) => itemUsableBy(this.holder(), this.items.get(id)),
    };
  }
}
