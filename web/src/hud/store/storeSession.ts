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
import { classMemoryKey } from "../../itemStore/classes";
import type { InventoryStoreLike, PlayerClass, SlotKeeper } from "../../itemStore/storeGrant";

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

  constructor(private d: StoreSessionDeps) {
    this.rebuy = new RespawnRebuy({ now: d.now, setTimer: d.setTimer }, (how) => this.applyLoadout(how));
  }

  private storage() {
    return this.d.storage ?? localStore;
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

  readonly commandEnv: ItemCommandEnv = {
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
