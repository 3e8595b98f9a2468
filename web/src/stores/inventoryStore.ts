// Cash, inventory, the item store, utilities, squad, ignore lists, marks and chat channels
// of the game client. Persisted: a chosen set of fields under "inventory-store" (as
// {state, version}), and the two ignore lists under keys of their own.
import { createStore } from "zustand/vanilla";
import { ItemType, StartMode, type Item } from "../formats/itm";
import { isRecord, readStored, writeStored } from "./persisted";

export const STORE_KEY = "inventory-store";
export const IGNORE_KEY = "mvk-ignore-list";
export const ACCOUNT_IGNORE_KEY = "mvk-account-ignore-list";
export const STARTING_CASH = 500000;

export interface InventoryEntry {
  itemId: number;
  quantity: number;
  grantedAt: number;
}

export interface MarkStyle {
  shape: "dot" | "square" | "triangle" | "diamond" | "cross" | "star";
  color: string;
}

export interface InventoryState {
  cash: number;
  inventory: InventoryEntry[];
  allItems: Item[];
  storeItems: Item[];
  innateItemIds: number[];
  activeUtilities: number[];
  squadName: string;
  squadOwner: string;
  squadMembers: string[];
  squadPassword: string;
  ignoreList: string[];
  accountIgnoreList: string[];
  markedPlayers: string[];
  markStyles: Record<string, MarkStyle>;
  chatChannels: string[];
  nameWidth: number;
  soundDelay: number;
  viewPercent: number;
  mouseMove: boolean;
  fakeAlpha: boolean;
  /** Hidden from the player lists of others (the server's "hide" state). */
  hidden: boolean;
  /** Where the chat log is written, when logging is on. */
  loggingFile: string | null;
  /** The item file and zone configuration the store was loaded from. */
  itmFilePath: string | null;
  configFilePath: string | null;
  config: Record<string, unknown> | null;
  squadInvitesSent: { alias: string; squad: string }[];
  squadInvitesReceived: { squad: string; from: string }[];
  blockedPlayers: { alias: string; reason: string; expiry: number }[];
  /** Expire clocks per item id (ms), started on the first tick. */
  expireClocks: Record<number, number>;
  inventoryOpen: boolean;
  storeOpen: boolean;
}

export interface InventoryActions {
  setItems(items: Item[]): void;
  setCash(cash: number): void;
  addCash(amount: number): void;
  getInventoryQuantity(itemId: number): number;
  /** Sets a held quantity as given (the zone server's account list); 0 removes the item. */
  setInventoryQuantity(itemId: number, quantity: number): void;
  addToInventory(itemId: number, count?: number): void;
  removeFromInventory(itemId: number, count?: number): void;
  buyItem(itemId: number, count?: number): boolean;
  sellItem(itemId: number, count?: number): boolean;
  setInnateItems(ids: number[]): void;
  syncAlwaysOnUtilities(): void;
  tickExpireTimers(now: number): number[];
  toggleIgnore(alias: string): boolean;
  toggleAccountIgnore(alias: string): boolean;
  addChatChannel(name: string): boolean;
  removeChatChannel(name: string): boolean;
  toggleMark(alias: string): boolean;
  setMarkStyle(alias: string, style: Partial<MarkStyle>): void;
  addBlock(alias: string, reason: string, minutes: number): void;
  removeBlock(alias: string): void;
  createSquad(name: string, password: string): void;
  leaveSquad(): void;
  inviteToSquad(alias: string): void;
  acceptInvite(squad: string): void;
  rejectInvite(squad: string): void;
  revokeInvite(alias: string): void;
  kickFromSquad(alias: string): void;
  transferOwnership(alias: string): void;
  renameSquad(name: string): void;
  dissolveSquad(): void;
  setSquadPassword(password: string): void;
  /** The zone's items: every item, and those with a buy price for the store. */
  loadItmFile(items: Item[], path: string | null): void;
  /** The zone configuration: cash starts at its starting cash. */
  loadConfig(config: { startingCash?: number } & Record<string, unknown>, path?: string | null): void;
  /** Forgets the loaded item file and configuration (no store items). */
  clearStore(): void;
  setChatChannels(names: string[]): void;
  clearChatChannels(): void;
  setNameWidth(width: number): void;
  setSoundDelay(delay: number): void;
  setViewPercent(percent: number): void;
  setMouseMove(on: boolean): void;
  setFakeAlpha(on: boolean): void;
  setHidden(on: boolean): void;
  setLoggingFile(path: string | null): void;

  clearInventory(): void;
  saveZoneSnapshot(zone: string): void;
  loadZoneSnapshot(zone: string): void;
  toggleInventory(): void;
  setInventoryOpen(open: boolean): void;
  toggleStore(): void;
  setStoreOpen(open: boolean): void;
}

export const ZONE_SNAPSHOT_PREFIX = "inventory-zone:";

/** Mark colours by name or code 1-9. */
export const MARK_COLORS: Record<string, string> = {
  "1": "#ffffff",
  white: "#ffffff",
  "2": "#ff1616",
  red: "#ff1616",
  "3": "#ff8000",
  orange: "#ff8000",
  "4": "#ffe500",
  yellow: "#ffe500",
  "5": "#00e02a",
  green: "#00e02a",
  "6": "#00e5ff",
  cyan: "#00e5ff",
  "7": "#2b6cff",
  blue: "#2b6cff",
  "8": "#b400ff",
  purple: "#b400ff",
  "9": "#ff2fa0",
  pink: "#ff2fa0",
};

export type InventoryStore = InventoryState & InventoryActions;

const PERSISTED = [
  "cash",
  "squadName",
  "squadOwner",
  "squadMembers",
  "markedPlayers",
  "markStyles",
  "chatChannels",
  "nameWidth",
  "soundDelay",
  "viewPercent",
] as const;

function defaults(): InventoryState {
  return {
    cash: STARTING_CASH,
    inventory: [],
    allItems: [],
    storeItems: [],
    innateItemIds: [],
    activeUtilities: [],
    squadName: "",
    squadOwner: "",
    squadMembers: [],
    squadPassword: "",
    inventoryOpen: true,
    storeOpen: false,
    squadInvitesSent: [],
    squadInvitesReceived: [],
    blockedPlayers: [],
    ignoreList: [],
    accountIgnoreList: [],
    markedPlayers: [],
    markStyles: {},
    chatChannels: [],
    nameWidth: 84,
    soundDelay: 5,
    viewPercent: 75,
    mouseMove: false,
    fakeAlpha: false,
    hidden: false,
    loggingFile: null,
    itmFilePath: null,
    configFilePath: null,
    config: null,
    expireClocks: {},
  };
}

const isTextList = (v: unknown): v is string[] => Array.isArray(v) && v.every((x) => typeof x === "string");

/** The persisted fields that have the right shape; anything else keeps its default. */
function readPersistedFields(): Partial<InventoryState> {
  const stored = readStored(STORE_KEY);
  const state = isRecord(stored) && isRecord(stored.state) ? stored.state : {};
  const base = defaults();
  const out: Record<string, unknown> = {};
  for (const key of PERSISTED) {
    const value = state[key];
    const fallback = base[key];
    if (value === undefined) continue;
    if (typeof fallback === "number" && typeof value === "number" && Number.isFinite(value)) out[key] = value;
    else if (typeof fallback === "string" && typeof value === "string") out[key] = value;
    else if (Array.isArray(fallback) && isTextList(value)) out[key] = value;
    else if (isRecord(fallback) && isRecord(value)) out[key] = value;
  }
  if (typeof out.cash === "number") out.cash = Math.max(0, out.cash);
  return out as Partial<InventoryState>;
}

/** An ignore list from its own key, else once from the older combined record. */
function readIgnoreList(key: string, olderField: "ignoreList" | "accountIgnoreList"): string[] {
  const own = readStored(key);
  if (isTextList(own)) return own;
  const older = readStored(STORE_KEY);
  const list = isRecord(older) && isRecord(older.state) ? older.state[olderField] : undefined;
  const taken = isTextList(list) ? list : [];
  if (own === undefined) writeIgnoreList(key, taken);
  return taken;
}

function writeIgnoreList(key: string, list: string[]): void {
  if (!writeStored(key, list)) console.warn(`[Store] could not persist '${key}' (localStorage full)`);
}

const num = (item: Item | undefined, field: string): number => Number(item?.[field] ?? 0) || 0;

export function createInventoryStore(now: () => number = () => Date.now()) {
  const store = createStore<InventoryStore>()((set, get) => {
    const item = (id: number) => get().allItems.find((i) => i.id === id);
    const setQuantity = (itemId: number, quantity: number) => {
      const inventory = get().inventory.filter((e) => e.itemId !== itemId || quantity > 0);
      const entry = inventory.find((e) => e.itemId === itemId);
      if (entry) entry.quantity = quantity;
      else if (quantity > 0) inventory.push({ itemId, quantity, grantedAt: now() });
      const activeUtilities = quantity > 0 ? get().activeUtilities : get().activeUtilities.filter((id) => id !== itemId);
      set({ inventory: inventory.map((e) => ({ ...e })), activeUtilities });
    };
    return {
      ...defaults(),
      ...readPersistedFields(),
      toggleInventory: () => set({ inventoryOpen: !get().inventoryOpen }),
      setInventoryOpen: (open) => set({ inventoryOpen: open }),
      toggleStore: () => set({ storeOpen: !get().storeOpen }),
      setStoreOpen: (open) => set({ storeOpen: open }),
      ignoreList: readIgnoreList(IGNORE_KEY, "ignoreList"),
      accountIgnoreList: readIgnoreList(ACCOUNT_IGNORE_KEY, "accountIgnoreList"),

      setItems: (items) => set({ allItems: items, storeItems: items.filter((i) => num(i, "buyPrice") > 0) }),
      setCash: (cash) => set({ cash: Math.max(0, cash) }),
      addCash: (amount) => set({ cash: Math.max(0, get().cash + amount) }),
      getInventoryQuantity: (itemId) => get().inventory.find((e) => e.itemId === itemId)?.quantity ?? 0,
      setInventoryQuantity: (itemId, quantity) => setQuantity(itemId, Math.max(0, quantity)),

      addToInventory: (itemId, count = 1) => {
        const def = item(itemId);
        if (def?.itemType === ItemType.Multi) {
          const slots = Array.isArray(def.slots) ? (def.slots as number[]) : [];
          for (let n = 0; n < count; n++) for (const slot of slots) if (slot) get().addToInventory(slot, 1);
          return;
        }
        let quantity = get().getInventoryQuantity(itemId) + count;
        const max = num(def, "maxAllowed");
        if (max < 0) quantity = Math.min(quantity, -max);
        setQuantity(itemId, quantity);
        if (def?.itemType === ItemType.Utility && num(def, "startMode") === StartMode.On && !get().activeUtilities.includes(itemId))
          set({ activeUtilities: [...get().activeUtilities, itemId] });
      },

      removeFromInventory: (itemId, count = 1) => {
        const held = get().getInventoryQuantity(itemId);
        if (held === 0) return;
        const floor = get().innateItemIds.includes(itemId) ? 1 : 0;
        setQuantity(itemId, Math.max(floor, held - count));
      },

      buyItem: (itemId, count = 1) => {
        const def = get().storeItems.find((i) => i.id === itemId);
        if (!def) {
          console.warn("[Store] no store item", itemId);
          return false;
        }
        const max = num(def, "maxAllowed");
        if (max !== 0) count = Math.min(count, Math.abs(max) - get().getInventoryQuantity(itemId));
        if (count <= 0) return false;
        const cost = num(def, "buyPrice") * count;
        if (get().cash < cost) {
          console.warn(`Not enough cash: have ${get().cash}, need ${cost}`);
          return false;
        }
        set({ cash: get().cash - cost });
        setQuantity(itemId, get().getInventoryQuantity(itemId) + count);
        return true;
      },

      sellItem: (itemId, count = 1) => {
        const def = get().storeItems.find((i) => i.id === itemId);
        const price = num(def, "sellPrice");
        if (get().getInventoryQuantity(itemId) < count || !def || price === -1) {
          console.warn("[Store] cannot sell", itemId);
          return false;
        }
        setQuantity(itemId, get().getInventoryQuantity(itemId) - count);
        set({ cash: get().cash + price * count });
        return true;
      },

      setInnateItems: (ids) => {
        const next = ids.filter((id) => id !== 0);
        const before = get().innateItemIds;
        set({ innateItemIds: next });
        for (const id of before) if (!next.includes(id)) get().removeFromInventory(id, 1);
        for (const id of next) if (!before.includes(id) && get().getInventoryQuantity(id) === 0) setQuantity(id, 1);
      },

      syncAlwaysOnUtilities: () => {
        const active = new Set(get().activeUtilities);
        for (const entry of get().inventory) {
          const def = item(entry.itemId);
          if (entry.quantity > 0 && def?.itemType === ItemType.Utility && num(def, "startMode") === StartMode.AlwaysOn)
            active.add(entry.itemId);
        }
        set({ activeUtilities: [...active] });
      },

      tickExpireTimers: (time) => {
        const lost: number[] = [];
        const clocks = { ...get().expireClocks };
        for (const entry of get().inventory) {
          const timer = Math.abs(num(item(entry.itemId), "expireTimer"));
          if (timer === 0) continue;
          const period = timer * 10;
          if (clocks[entry.itemId] === undefined) {
            clocks[entry.itemId] = time;
            continue;
          }
          while (time - clocks[entry.itemId] >= period && get().getInventoryQuantity(entry.itemId) > 0) {
            clocks[entry.itemId] += period;
            setQuantity(entry.itemId, get().getInventoryQuantity(entry.itemId) - 1);
            lost.push(entry.itemId);
          }
        }
        for (const id of Object.keys(clocks).map(Number)) if (get().getInventoryQuantity(id) === 0) delete clocks[id];
        set({ expireClocks: clocks });
        return lost;
      },

      toggleIgnore: (alias) => toggleList("ignoreList", IGNORE_KEY, alias),
      toggleAccountIgnore: (alias) => toggleList("accountIgnoreList", ACCOUNT_IGNORE_KEY, alias),

      addChatChannel: (name) => {
        const lower = name.toLowerCase();
        if (!lower || get().chatChannels.includes(lower)) return false;
        set({ chatChannels: [...get().chatChannels, lower] });
        return true;
      },
      removeChatChannel: (name) => {
        const lower = name.toLowerCase();
        if (!get().chatChannels.includes(lower)) return false;
        set({ chatChannels: get().chatChannels.filter((c) => c !== lower) });
        return true;
      },
      setMarkStyle: (alias, style) => {
        const color = style.color !== undefined ? (MARK_COLORS[style.color.toLowerCase()] ?? style.color) : undefined;
        const current = get().markStyles[alias] ?? { shape: "dot", color: "#ffffff" };
        const markStyles = { ...get().markStyles, [alias]: { ...current, ...style, ...(color ? { color } : {}) } };
        const markedPlayers = get().markedPlayers.includes(alias) ? get().markedPlayers : [...get().markedPlayers, alias];
        set({ markStyles, markedPlayers });
      },
      addBlock: (alias, reason, minutes) => {
        const others = get().blockedPlayers.filter((b) => b.alias.toLowerCase() !== alias.toLowerCase());
        set({ blockedPlayers: [...others, { alias, reason, expiry: minutes > 0 ? now() + minutes * 60000 : 0 }] });
      },
      removeBlock: (alias) => set({ blockedPlayers: get().blockedPlayers.filter((b) => b.alias.toLowerCase() !== alias.toLowerCase()) }),
      createSquad: (name, password) => set({ squadName: name, squadOwner: "self", squadMembers: [], squadPassword: password }),
      leaveSquad: () => set({ squadName: "", squadOwner: "", squadMembers: [], squadPassword: "", squadInvitesSent: [] }),
      inviteToSquad: (alias) => {
        if (!get().squadName || get().squadInvitesSent.some((i) => i.alias === alias)) return;
        set({ squadInvitesSent: [...get().squadInvitesSent, { alias, squad: get().squadName }] });
      },
      acceptInvite: (squad) => {
        const invite = get().squadInvitesReceived.find((i) => i.squad === squad);
        if (!invite) return;
        set({
          squadName: squad,
          squadOwner: invite.from,
          squadInvitesReceived: get().squadInvitesReceived.filter((i) => i.squad !== squad),
        });
      },
      rejectInvite: (squad) => set({ squadInvitesReceived: get().squadInvitesReceived.filter((i) => i.squad !== squad) }),
      revokeInvite: (alias) => set({ squadInvitesSent: get().squadInvitesSent.filter((i) => i.alias !== alias) }),
      kickFromSquad: (alias) => {
        if (get().squadOwner !== "self") return;
        set({ squadMembers: get().squadMembers.filter((m) => m.toLowerCase() !== alias.toLowerCase()) });
      },
      transferOwnership: (alias) => {
        if (get().squadOwner !== "self" || !get().squadMembers.some((m) => m.toLowerCase() === alias.toLowerCase())) return;
        set({ squadOwner: alias });
      },
      renameSquad: (name) => {
        if (get().squadOwner === "self" && name) set({ squadName: name });
      },
      dissolveSquad: () => {
        if (get().squadOwner === "self") get().leaveSquad();
      },
      setSquadPassword: (password) => set({ squadPassword: password }),
      loadItmFile: (items, path) => {
        get().setItems(items);
        set({ itmFilePath: path });
      },
      loadConfig: (config, path = null) => set({ config, configFilePath: path, cash: Math.max(0, config.startingCash ?? STARTING_CASH) }),
      clearStore: () => set({ allItems: [], storeItems: [], itmFilePath: null, configFilePath: null, config: null }),
      setChatChannels: (names) => set({ chatChannels: [...new Set(names.map((n) => n.toLowerCase()).filter(Boolean))] }),
      clearChatChannels: () => set({ chatChannels: [] }),
      setNameWidth: (width) => set({ nameWidth: width }),
      setSoundDelay: (delay) => set({ soundDelay: delay }),
      setViewPercent: (percent) => set({ viewPercent: percent }),
      setMouseMove: (on) => set({ mouseMove: on }),
      setFakeAlpha: (on) => set({ fakeAlpha: on }),
      setHidden: (on) => set({ hidden: on }),
      setLoggingFile: (path) => set({ loggingFile: path }),
      clearInventory: () => {
        set({ inventory: [], activeUtilities: [], expireClocks: {} });
        for (const id of get().innateItemIds) setQuantity(id, 1);
      },
      saveZoneSnapshot: (zone) => {
        const { inventory, cash, activeUtilities } = get();
        writeStored(ZONE_SNAPSHOT_PREFIX + zone.toLowerCase(), { inventory, cash, activeUtilities });
      },
      loadZoneSnapshot: (zone) => {
        const stored = readStored(ZONE_SNAPSHOT_PREFIX + zone.toLowerCase());
        const innate = get().innateItemIds;
        if (!isRecord(stored) || !Array.isArray(stored.inventory)) {
          set({ inventory: innate.map((itemId) => ({ itemId, quantity: 1, grantedAt: now() })), cash: STARTING_CASH, activeUtilities: [], expireClocks: {} });
          return;
        }
        const inventory = (stored.inventory as unknown[])
          .filter((e): e is InventoryEntry => isRecord(e) && typeof e.itemId === "number" && typeof e.quantity === "number" && e.quantity > 0)
          .map((e) => ({ itemId: e.itemId, quantity: e.quantity, grantedAt: typeof e.grantedAt === "number" ? e.grantedAt : now() }));
        for (const id of innate) if (!inventory.some((e) => e.itemId === id)) inventory.push({ itemId: id, quantity: 1, grantedAt: now() });
        set({
          inventory,
          cash: typeof stored.cash === "number" ? Math.max(0, stored.cash) : STARTING_CASH,
          activeUtilities: Array.isArray(stored.activeUtilities) ? stored.activeUtilities.filter((x): x is number => typeof x === "number") : [],
          expireClocks: {},
        });
      },
      toggleMark: (alias) => {
        const marked = get().markedPlayers;
        if (marked.includes(alias)) {
          const markStyles = { ...get().markStyles };
          delete markStyles[alias];
          set({ markedPlayers: marked.filter((a) => a !== alias), markStyles });
          return false;
        }
        set({ markedPlayers: [...marked, alias] });
        return true;
      },
    };

    function toggleList(field: "ignoreList" | "accountIgnoreList", key: string, alias: string): boolean {
      const lower = alias.toLowerCase();
      const list = get()[field];
      const added = !list.some((a) => a.toLowerCase() === lower);
      const next = added ? [...list, alias] : list.filter((a) => a.toLowerCase() !== lower);
      set({ [field]: next } as Partial<InventoryStore>);
      writeIgnoreList(key, next);
      return added;
    }
  });

  // The persisted fields are written whenever one of them changes.
  store.subscribe((state, previous) => {
    if (!PERSISTED.some((k) => state[k] !== previous[k])) return;
    const picked = Object.fromEntries(PERSISTED.map((k) => [k, state[k]]));
    if (!writeStored(STORE_KEY, { state: picked, version: 0 }))
      console.warn(`[Store] localStorage quota exceeded for '${STORE_KEY}', skipping persist`);
  });
  return store;
}
