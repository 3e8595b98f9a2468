// The item store's session in the playground: buying and selling (connected requests or offline
// rules), the chat's item commands, this life's buys, loadouts with their report and the re-buy
// after each respawn, and the class the player has in the zone.
import type { Item } from "../../formats/itm";
import type { Skill } from "../../formats/rpg";
import { indexItems, indexSkills, itemPasses, type ZoneData } from "../../game/inventory";
import { connectedBuy, connectedBundle, LifeBuys, offlineBuy, offlineSell, type BuyPlan } from "../../itemStore/buying";
import { type ItemCommandEnv } from "../../itemStore/itemCommands";
import {
  classKeyOf,
  emptyLoadout,
  LOADOUT_REPORT_DELAY_MS,
  notGrantedReport,
  planApply,
  readLoadouts,
  RespawnRebuy,
  writeLoadouts,
  type Loadout,
} from "../../itemStore/loadouts";
import { isRangePath } from "../../itemStore/trainingRange";
import { applyClassOffline, classApplyRefusal, classMemoryKey } from "../../itemStore/classes";
import { holderOf, writeHolder, type InventoryStoreLike, type PlayerClass, type SlotKeeper } from "../../itemStore/storeGrant";

export interface StoreSessionDeps {
  connected(): boolean;
  spectating(): boolean;
  zoneName(): string;
  items(): readonly Item[];
  skills(): readonly Skill[];
  /** Skills the zone server says the player owns (connected), else null. */
  ownedSkills(): ReadonlySet<number> | null;
  inventory: InventoryStoreLike;
  keys(): SlotKeeper;
  sendShop(itemId: number, quantity: number): void;
  sendShopSkill(skillId: number): void;
  dropItem(itemId: number, quantity: number): boolean;
  say(text: string, kind?: string): void;
  playSound(name: "noammo"): void;
  wipeScore(): void;
  rewards?(energy: number, experience: number): void;
  /** Selects a vehicle offline, running its change events. */
  switchVehicle?(vehicleId: number): void;
  /** The zone's weapon slots are set up (offline class application). */
  markSlotsDone?(): void;
  log?(text: string): void;
  now(): number;
  setTimer(fn: () => void, ms: number): unknown;
  storage?: { get(key: string): string | null; set(key: string, value: string): void };
}

const localStore = {
  get: (key: string) => {
    try {
      return localStorage.getItem(key);
    } catch {
      return null;
    }
  },
  set: (key: string, value: string) => {
    try {
      localStorage.setItem(key, value);
    } catch {
      // kept for this session only
    }
  },
};

export class StoreSession {
  readonly lifeBuys = new LifeBuys();
  private zone: ZoneData = { items: new Map(), skills: new Map() };
  private zoneOf: [readonly Item[], readonly Skill[]] | null = null;
  private rebuy: RespawnRebuy;
  private offlineClassId = 0;
  /** Whether the zone is played as the training range. */
  get trainingRange(): boolean {
    return isRangePath(this.d.zoneName());
  }

  /** The screens' gates and the class screen's switch, set by the store layer while it is mounted. */
  screens: { storeRefusal(): string | null; classRefusal(): string | null; showClasses(open: boolean): void } | null = null;

  constructor(private d: StoreSessionDeps) {
    this.rebuy = new RespawnRebuy({ now: d.now, setTimer: d.setTimer }, (how) => this.applyLoadout(how));
  }

  private storage() {
    return this.d.storage ?? localStore;
  }

  zoneItems(): readonly Item[] {
    return this.d.items();
  }

  zoneSkills(): readonly Skill[] {
    return this.d.skills();
  }

  zoneData(): ZoneData {
    const items = this.d.items();
    const skills = this.d.skills();
    if (!this.zoneOf || this.zoneOf[0] !== items || this.zoneOf[1] !== skills) {
      this.zoneOf = [items, skills];
      this.zone = { items: indexItems(items), skills: indexSkills(skills) };
    }
    return this.zone;
  }

  /** The class remembered for this zone, as a skill of the zone's file. */
  currentClass(): Skill | undefined {
    const name = this.storage().get(classMemoryKey(this.d.zoneName()));
    return name ? this.d.skills().find((s) => s.name.toLowerCase() === name.toLowerCase()) : undefined;
  }

  rememberClass(skill: Skill): void {
    this.storage().set(classMemoryKey(this.d.zoneName()), skill.name);
    this.offlineClassId = skill.skillId;
  }

  who(): PlayerClass {
    return { classId: this.offlineClassId || this.currentClass()?.skillId || 0, skills: this.d.ownedSkills() };
  }

  classRestricted(item: Item): boolean {
    return !itemPasses({ ...this.who(), inventory: [], activeUtilities: [] }, item);
  }

  private held = (id: number) => this.d.inventory.getState().getInventoryQuantity(id);

  private send(plan: BuyPlan): string[] {
    for (const s of plan.sends) {
      this.d.sendShop(s.itemId, s.quantity);
      this.lifeBuys.add(s.itemId, s.quantity);
    }
    return plan.lines;
  }

  /** Buys `quantity`; `bundle` adds a load of the weapon's ammunition (connected). The lines to show. */
  buy(item: Item, quantity: number, bundle = false): string[] {
    const restricted = this.classRestricted(item);
    if (this.d.connected()) {
      const zone = this.zoneData();
      return this.send(bundle ? connectedBundle(item, quantity, zone.items, this.held, (i) => this.classRestricted(i)) : connectedBuy(item, quantity, this.held(item.id), restricted));
    }
    const outcome = offlineBuy(
      { zone: this.zoneData(), store: this.d.inventory, keys: this.d.keys(), who: this.who(), effects: { rewards: this.d.rewards } },
      item,
      quantity,
      restricted,
    );
    if (outcome !== "bought") {
      this.d.playSound("noammo");
      return outcome === "class-restricted" ? [`${item.name}: not available to your class`] : [];
    }
    this.lifeBuys.add(item.id, quantity);
    return [];
  }

  sell(item: Item, quantity: number): string[] {
    if (this.d.connected()) {
      this.d.sendShop(item.id, -quantity);
      return [];
    }
    if (offlineSell({ store: this.d.inventory, keys: this.d.keys() }, item.id, quantity)) return [];
    this.d.playSound("noammo");
    return [`Cannot sell ${item.name}`];
  }

  /** Opens the store when its gate allows; the refusal otherwise. */
  openStore(): string[] {
    const refusal = this.screens ? this.screens.storeRefusal() : "The store is not available here";
    if (refusal) return [refusal];
    this.d.inventory.getState().setStoreOpen(true);
    return [];
  }

  openClasses(): string[] {
    const refusal = this.screens ? this.screens.classRefusal() : "Classes are not available here";
    if (refusal) return [refusal];
    this.screens?.showClasses(true);
    return [];
  }

  readonly commandEnv: ItemCommandEnv = {
    openStore: () => this.openStore(),
    items: () => this.d.items(),
    held: (id) => this.held(id),
    buy: (item, quantity) => this.buy(item, quantity),
    sell: (item, quantity) => this.sell(item, quantity),
    drop: (item, quantity) => {
      if (!this.d.dropItem(item.id, quantity)) return [`Cannot drop ${item.name}`];
      if (!this.d.connected()) this.d.inventory.getState().removeFromInventory(item.id, quantity);
      return [`Dropped ${quantity} ${item.name}`];
    },
    spectating: () => this.d.spectating(),
    wipeInventory: () => this.d.inventory.getState().clearInventory(),
    wipeScore: () => {
      this.d.inventory.getState().setCash(0);
      this.d.wipeScore();
    },
  };

  /** Applies a class: connected a request to the server, offline the class's rules; the refusal text, if any. */
  applyClass(skill: Skill, where: { trainingRange: boolean; terrainAllowsClasses: boolean }): string | null {
    const connected = this.d.connected();
    const refusal = classApplyRefusal({ connected, spectating: this.d.spectating(), ...where });
    if (refusal) return refusal;
    if (connected) {
      this.d.sendShopSkill(skill.skillId);
      (this.d.log ?? console.log)(`[Net] Sent CS_ShopSkill: ${skill.name} (${skill.skillId})`);
      this.rememberClass(skill);
      return null;
    }
    const store = this.d.inventory;
    const holder = holderOf(store.getState(), this.who());
    const vehicle = applyClassOffline(this.zoneData(), holder, skill, store.getState().innateItemIds);
    writeHolder(store, holder);
    const keys = this.d.keys();
    const s = store.getState();
    keys.cleanStaleSlots(new Set([...s.inventory.map((e) => e.itemId), ...s.innateItemIds]));
    for (const e of s.inventory) {
      const preferred = Number(this.zoneData().items.get(e.itemId)?.keyPreference ?? 0);
      keys.autoAssignByPreference(e.itemId, preferred > 0 ? preferred : undefined);
    }
    if (vehicle !== undefined) this.d.switchVehicle?.(vehicle);
    this.rememberClass(skill);
    this.d.markSlotsDone?.();
    return null;
  }

  // ---- loadouts ----

  classKey(): string {
    return classKeyOf(this.currentClass()?.name);
  }

  loadout(): Loadout | undefined {
    return readLoadouts(this.d.zoneName())[this.classKey()];
  }

  saveLoadout(loadout: Loadout | null): void {
    const all = readLoadouts(this.d.zoneName());
    if (loadout) all[this.classKey()] = loadout;
    else delete all[this.classKey()];
    writeLoadouts(this.d.zoneName(), all);
  }

  loadoutOrEmpty(): Loadout {
    return this.loadout() ?? emptyLoadout(this.classKey());
  }

  /** Asks the server for what the loadout misses, and reports what is still short 2500 ms later. */
  applyLoadout(how: string): void {
    const loadout = this.loadout();
    if (!loadout || !this.d.connected()) return;
    const zone = this.zoneData();
    const plan = planApply(loadout, how, this.held, zone.items);
    this.d.say(plan.message);
    if (plan.sends.length === 0) return;
    this.send({ sends: plan.sends, lines: [] });
    const wanted = new Map(loadout.items.map((i) => [i.id, i.qty]));
    this.d.setTimer(() => {
      const report = notGrantedReport(plan, wanted, this.held, zone.items, this.d.inventory.getState().cash);
      if (report) this.d.say(report, "system");
    }, LOADOUT_REPORT_DELAY_MS);
  }

  died(): void {
    this.lifeBuys.clear();
  }

  respawned(): void {
    if (this.d.connected()) this.rebuy.respawned(this.loadout());
  }
}
