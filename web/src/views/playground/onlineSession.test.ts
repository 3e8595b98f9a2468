// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { NetEvent } from "../../net/clientEvents";
import type { ChatLine } from "../../net/sessionModel";
import { PlaygroundOnline, type OnlineDeps } from "./onlineSession";
import { createInventoryStore } from "../../stores/inventoryStore";
import { ItemType, type Item } from "../../formats/itm";
import { sessionInventory } from "./sessionInventory";
import { createKeyBindingStore } from "../../keys/keyBindingStore";

function harness(over: Partial<OnlineDeps> = {}) {
  let now = 10000;
  const listeners: ((e: NetEvent) => void)[] = [];
  const sent: unknown[][] = [];
  const controller = {
    state: "in_zone",
    address: "5.6.7.8:2000" as string | null,
    connectionGen: 3,
    loginAlias: "Pilot",
    on: (l: (e: NetEvent) => void) => {
      listeners.push(l);
      return () => listeners.splice(listeners.indexOf(l), 1);
    },
    sendPlayerJoin: async (v: number) => void sent.push(["join", v]),
    sendRequestSpectator: async (id: number) => void sent.push(["spectate", id]),
    sendSpectatorUpdate: async (x: number, y: number, id: number) => void sent.push(["specUpdate", x, y, id]),
    sendAllowSpectator: async () => undefined,
    sendChat: async (m: string, t?: number, to?: string) => void sent.push(["chat", m, t, to]),
  };
  const chat: ChatLine[] = [];
  const logs: string[] = [];
  const loads: [string, number][] = [];
  const load = { loading: false, cfg: null as string | null, generation: undefined as number | undefined, ready: true };
  const bodies = new Set<number>();
  const online = new PlaygroundOnline({
    controller,
    now: () => now,
    setTimeout: (fn, ms) => setTimeout(fn, ms),
    setInterval: () => 0,
    clearInterval: () => undefined,
    canvas: () => ({
      spawnNetPlayer: (id: number) => (bodies.add(id), 0),
      removeNetPlayer: (id: number) => void bodies.delete(id),
    }),
    chat: (l) => void chat.push(l),
    zoneTeams: () => [],
    zoneMode: () => "all",
    chatChannels: () => [],
    awayMessage: () => "lunch",
    installPath: () => "",
    localServer: () => null,
    cfgForAddress: () => undefined,
    startZoneLoad: (cfg, gen) => void loads.push([cfg, gen]),
    zoneLoad: () => load,
    log: (t) => void logs.push(t),
    warn: (t) => void logs.push(t),
    changed: () => undefined,
    ...over,
  });
  online.start();
  const emit = (e: Record<string, unknown>) => listeners.forEach((l) => l(e as NetEvent));
  const enter = (id: number, alias: string) =>
    emit({ type: "PlayerEnter", player_id: id, alias, team_name: "Red", squad_name: "", vehicle_type_id: 1, team_id: 0 });
  return { online, controller, sent, chat, logs, loads, load, bodies, emit, enter, advance: (ms: number) => (now += ms) };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("zone resync", () => {
  it("loads the .cfg remembered for the address once per connection generation", () => {
    const h = harness({ cfgForAddress: (a) => (a === "5.6.7.8:2000" ? "/g/zone.cfg" : undefined) });
    h.online.resync();
    h.online.resync();
    expect(h.loads).toEqual([["/g/zone.cfg", 3]]);
    expect(h.logs).toContain("[Net] In zone but no zone loaded — resyncing zone load from /g/zone.cfg");
    h.controller.connectionGen = 4;
    h.online.resync();
    expect(h.loads).toEqual([["/g/zone.cfg", 3], ["/g/zone.cfg", 4]]);
  });

  it("does nothing while a load runs, outside a zone, or with the zone of this generation loaded", () => {
    const h = harness({ cfgForAddress: () => "/g/zone.cfg" });
    h.load.loading = true;
    h.online.resync();
    h.load.loading = false;
    h.controller.state = "connected";
    h.online.resync();
    h.controller.state = "in_zone";
    Object.assign(h.load, { cfg: "/g/zone.cfg", generation: 3 });
    h.online.resync();
    expect(h.loads).toEqual([]);
  });

  it("leaves a zone the player exited alone while its disconnect is on its way, until a new connection", () => {
    const h = harness({ cfgForAddress: () => "/g/zone.cfg" });
    h.online.leftZone();
    h.online.resync();
    expect(h.loads).toEqual([]);
    h.controller.connectionGen = 4;
    h.online.resync();
    expect(h.loads).toEqual([["/g/zone.cfg", 4]]);
  });

  it("falls back to the local server's zone config, else stays on the zone list", () => {
    const local = harness({ localServer: () => ({ folder: "/srv", zoneConfig: "z.cfg", port: 2000 }) });
    local.controller.address = "127.0.0.1:2000";
    local.online.resync();
    expect(local.loads).toEqual([["/srv/assets/z.cfg", 3]]);
    const none = harness();
    none.online.resync();
    expect(none.loads).toEqual([]);
    expect(none.logs).toContain("[Net] In zone but no zone loaded and no cfg resolvable — staying on the zone list");
  });
});

describe("joining the game online", () => {
  it("refuses without a player identity from the server", () => {
    const h = harness();
    expect(h.online.joinGame()).toBe("no-identity");
    expect(h.sent).toEqual([]);
    expect(h.chat.map((l) => l.text)).toEqual(["Cannot join yet — no player identity from the server (re-enter the arena if this persists)"]);
  });

  it("asks with the own id, holds sends off 1500 ms and says so when the server never confirms", () => {
    const h = harness();
    h.emit({ type: "ArenaEntered" });
    h.enter(30, "pilot");
    expect(h.online.joinGame()).toBe("sent");
    expect(h.sent).toEqual([["join", 30]]);
    expect(h.online.holdOffUntil).toBe(11500);
    vi.advanceTimersByTime(3000);
    expect(h.chat.map((l) => l.text)).toContain(
      "Join request not confirmed by the server (arena locked or join denied) — try again or use *unspec",
    );
  });

  it("an *unspec stays pending (sends held off when asked) until the server's playing vehicle", () => {
    const h = harness();
    h.emit({ type: "ArenaEntered" });
    h.enter(30, "Pilot");
    h.advance(500);
    h.online.markPendingUnspec(1500);
    expect([h.online.pendingUnspec, h.online.holdOffUntil]).toEqual([true, 12000]);
    h.emit({ type: "BindVehicle", vehicle_id: 30, vehicle2_id: 30, inhabitant_id: 30, is_spectator_vehicle: false });
    expect([h.online.pendingUnspec, h.online.spectating, h.online.session.status.playConfirmed]).toEqual([false, false, true]);
    expect(h.sent).toEqual([]);
  });

  it("leaves spectating on the server's playing vehicle, with no notice, and goes back on its spectator vehicle", () => {
    const h = harness();
    h.emit({ type: "ArenaEntered" });
    h.enter(30, "Pilot");
    h.advance(500);
    h.online.joinGame();
    h.emit({ type: "BindVehicle", vehicle_id: 30, vehicle2_id: 30, inhabitant_id: 30, is_spectator_vehicle: false });
    expect(h.online.spectating).toBe(false);
    expect(h.online.session.status.playConfirmed).toBe(true);
    expect(h.online.pendingUnspec).toBe(false);
    vi.advanceTimersByTime(3000);
    expect(h.chat.some((l) => l.text.startsWith("Join request not confirmed"))).toBe(false);

    h.online.goSpectator();
    expect(h.sent.at(-1)).toEqual(["join", -1]);
    expect(h.online.session.status.playConfirmed).toBe(false);
    h.emit({ type: "BindVehicle", vehicle_id: 30, vehicle2_id: 30, inhabitant_id: 30, is_spectator_vehicle: true });
    expect(h.online.spectating).toBe(true);
  });
});

describe("away mode", () => {
  it("answers a private message once a minute per sender", () => {
    const h = harness();
    const pm = { type: "Chat", chat_type: 2, bong: 0, from: "Ann", message: "hi" };
    h.emit(pm);
    h.emit(pm);
    expect(h.sent).toEqual([["chat", "[Away] Pilot lunch", 2, "Ann"]]);
    h.advance(60000);
    h.emit(pm);
    expect(h.sent).toHaveLength(2);
  });
});

describe("other players' chat", () => {
  it("hides ignored players (any case), plays the first sound the zone has and shows the line without it", () => {
    const ignored = ["bob"];
    const played: number[] = [];
    const h = harness({ ignoreList: () => ignored, playBong: (n) => (n === 7 ? (played.push(n), true) : false) });
    h.emit({ type: "Chat", chat_type: 0, bong: 0, from: "BOB", message: "spam %5" });
    expect(h.chat).toEqual([]);
    expect(played).toEqual([]);
    h.emit({ type: "Chat", chat_type: 0, bong: 3, from: "Ann", message: "hello %7 %9" });
    expect(played).toEqual([7]);
    expect(h.chat.at(-1)?.text.trimEnd()).toBe("Ann> hello");
    ignored.length = 0;
    h.emit({ type: "Chat", chat_type: 0, bong: 0, from: "Bob", message: "back" });
    expect(h.chat.at(-1)?.text).toBe("Bob> back");
  });
});

describe("spectating others", () => {
  const update = (id: number, x: number, y: number, health = 100) => ({
    type: "PlayerUpdate", player_id: id, position_x: x, position_y: y, velocity_x: 0, velocity_y: 0, direction: 0,
    health, yaw: 0, vehicle_id: id, item_id: 0, tick_update: 0, cloaked: false,
  });

  it("keeps trying to follow while nobody plays, sending nothing, then follows the first living player", () => {
    const h = harness();
    h.emit({ type: "ArenaEntered" });
    h.enter(30, "Pilot");
    for (let i = 0; i < 3; i++) h.online.autoFollow();
    expect(h.sent).toEqual([]);
    h.enter(7, "Ann");
    h.emit(update(7, 300, 400));
    h.online.autoFollow();
    expect(h.online.followTarget).toBe(7);
    expect(h.sent).toEqual([["spectate", 7], ["specUpdate", 300, 400, 7]]);
    expect(h.logs).toContain("[Spectator] Auto-following Ann (npid=7, idx=7)");
    h.online.autoFollow();
    expect(h.sent).toHaveLength(2);
  });

  it("steps through the playing players in id order, wrapping both ways", () => {
    const h = harness();
    h.enter(30, "Pilot");
    for (const [id, alias] of [[9, "Cy"], [7, "Ann"], [8, "Bob"]] as const) {
      h.enter(id, alias);
      h.emit(update(id, 10, 10, id === 8 ? 0 : 100));
    }
    expect(h.online.spectatable()).toEqual([7, 9]);
    expect([h.online.spectateStep(1), h.online.spectateStep(1), h.online.spectateStep(1)]).toEqual([7, 9, 7]);
    expect(h.online.spectateStep(-1)).toBe(9);
  });

  it("requests a spectate without a position update when the player's position is unknown", () => {
    const h = harness();
    h.enter(8, "Bob");
    h.online.requestSpectate(8);
    expect(h.sent).toEqual([["spectate", 8]]);
    expect(h.online.followedNetId()).toBe(8);
    expect(h.logs).toContain("[SPEC] request spectate npid=8 idx=8");
  });

  it("sweeps bot entries older than 60 s with their bodies and audits spectators that still own a body", () => {
    const h = harness();
    const bot = { alias: "Bot 1", teamName: "bot", teamId: -1, vehicleId: 2, x: 1, y: 1, vx: 0, vy: 0, direction: 0, health: 50, bounty: 0, specByVehicle: false };
    h.online.session.roster.set(50, { ...bot, lastUpdateTime: 10000, isSpectating: false, isBot: true });
    h.online.session.roster.set(51, { ...bot, alias: "Cy", teamName: "Red", lastUpdateTime: 0, isSpectating: true, isBot: false });
    h.online.session.bodies.add(50).add(51);
    h.bodies.add(50);
    h.advance(60001);
    h.online.sweep();
    expect([...h.online.session.roster.keys()]).toEqual([51]);
    expect(h.bodies.has(50)).toBe(false);
    expect(h.logs).toContain("[Net] roster sweep: evicted 1 stale ghost player(s)");
    expect(h.online.audit().verdict).toBe("1 SPECTATING player(s) still own a dummy: Cy(Red)");
  });
});

describe("the server's account inventory", () => {
  it("is copied into the inventory store: quantities set as listed, upgrades and unlisted items dropped, expiring items kept, cash set", () => {
    const item = (id: number, itemType: number, extra: Record<string, unknown> = {}) => ({ id, itemType, name: `i${id}`, version: 1, _rawValues: [], ...extra }) as Item;
    const store = createInventoryStore(() => 0);
    store.getState().setItems([item(1, ItemType.Projectile), item(2, ItemType.Projectile), item(3, ItemType.Projectile, { expireTimer: 60 }), item(4, ItemType.Multi, { slots: [1, 2] }), item(9, ItemType.Upgrade)]);
    store.getState().clearInventory();
    for (const [id, n] of [[1, 7], [2, 1], [3, 2]]) store.getState().setInventoryQuantity(id, n);
    const h = harness({ inventory: sessionInventory(store) });
    h.emit({ type: "PlayerState", cash: 1200, experience: 0, experience_remaining: 0, inventory: [[1, 2], [4, 1], [9, 1], [5, 0]] });
    const held = store.getState().inventory.map((e) => [e.itemId, e.quantity]).sort((a, b) => a[0] - b[0]);
    // A listed multi item stays as the server lists it (not unpacked into its slots).
    expect(held).toEqual([[1, 2], [3, 2], [4, 1]]);
    expect(store.getState().cash).toBe(1200);
    expect(h.online.session.inventoryIds.sort()).toEqual([1, 4]);
  });

  it("gives kept keyed items their preferred free slot and takes items no longer held out of the slots", () => {
    const item = (id: number, itemType: number, keyPreference: number) => ({ id, itemType, keyPreference, name: `i${id}`, version: 1, _rawValues: [] }) as unknown as Item;
    const store = createInventoryStore(() => 0);
    store.getState().setItems([item(1, ItemType.Projectile, 3), item(2, ItemType.Warp, 4), item(3, ItemType.Utility, 5), item(7, ItemType.Projectile, 0), item(8, ItemType.Projectile, 0)]);
    store.getState().clearInventory();
    const keys = createKeyBindingStore(null);
    keys.getState().assignWeaponSlot(4, 7, false);
    keys.getState().assignWeaponSlot(6, 8, false);
    const h = harness({ inventory: sessionInventory(store, keys) });
    h.emit({ type: "PlayerState", cash: 0, experience: 0, experience_remaining: 0, inventory: [[1, 5], [2, 1], [3, 1], [7, 1]] });
    const slotOf = (n: number) => keys.getState().weaponSlots[n - 1].itemId;
    // 1 takes its free slot 3; 2's slot 4 holds 7 (still held); 3 is a utility; 8 is no longer held.
    expect([slotOf(3), slotOf(4), slotOf(5), slotOf(6)]).toEqual([1, 7, null, null]);
  });
});
