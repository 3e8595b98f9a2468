// The page's one gateway to the back end's game client: turns "net-events" into calls of the
// subscribed listeners (polling net_poll until the first push), runs the automatic sequence
// connect → log in → wait for the zone's files → join the arena with watchdogs that make
// good lost events, and offers one method per player action, each invoking one command.
// It never interprets game events itself.
import { invoke as shellInvoke, listen as shellListen } from "../ipc/transport";
import { errorText } from "../lib/errorText";
import { COMMAND_PREFIXES, splitChat, utf8Length } from "./chatSplit";
import type { NetEvent } from "./clientEvents";

export type NetState = "disconnected" | "connecting" | "connected" | "in_zone" | "logging_in";
export type NetListener = (event: NetEvent) => void;

/** What the controller needs from the shell; tests give fakes. */
export interface NetDeps {
  invoke: <T = unknown>(cmd: string, args?: Record<string, unknown>) => Promise<T>;
  listen: <T>(event: string, handler: (e: { payload: T }) => void) => Promise<() => void>;
  /** High-resolution clock in milliseconds. */
  now: () => number;
}

const POLL_MS = 8;
const IPC_GAP_MS = 150;
const JOIN_DELAY_MS = 1000;
const WATCHDOG_MS = 1000;
const CONNECT_TIMEOUT_MS = 6000;
const JOIN_GIVE_UP_MS = 45000;
const SWITCH_WAIT_MS = 4000;
export const CONNECT_TIMEOUT_REASON = "Connection timed out — server not responding (retry once it's up)";

export interface PlayerUpdate {
  energy: number;
  health: number;
  velocityX: number;
  velocityY: number;
  velocityZ: number;
  positionX: number;
  positionY: number;
  positionZ: number;
  yaw: number;
  direction: number;
  itemId: number;
  activeEquip?: number[];
}

export interface BallDrop {
  ballId: number;
  scoring: boolean;
  velocityX: number;
  velocityY: number;
  velocityZ: number;
  dropX: number;
  dropY: number;
  dropZ: number;
  playerId: number;
  ballFriction: number;
}

export class NetController {
  private _listeners: NetListener[] = [];
  private _state: NetState = "disconnected";
  private _pushMode = false;
  private _pollTimer: ReturnType<typeof setInterval> | null = null;
  private _pollInFlight = false;
  private _pushListenerReady: Promise<void> | null = null;
  private _lastIpcRecvAt = 0;
  private _connectionGen = 0;
  private _connectWatchdogTimer: ReturnType<typeof setTimeout> | null = null;
  private _autoAlias: string | null = null;
  private _autoTicket: string | null = null;
  private _autoArena: string | null = null;
  private _autoAddr: string | null = null;
  private _pendingArena: string | null = null;
  private _loginConfirmed = false;
  private _assetsReady = false;
  private _loginSentGen = -1;
  private _switchingArena = false;
  private _loginAlias = "";

  constructor(private readonly deps: NetDeps) {}

  get state(): NetState {
    return this._state;
  }
  get arenaName(): string {
    return this._pendingArena ?? this._autoArena ?? "";
  }
  get address(): string | null {
    return this._autoAddr;
  }
  /** The alias of the last login this controller made ("" before any). */
  get loginAlias(): string {
    return this._loginAlias;
  }
  get connectionGen(): number {
    return this._connectionGen;
  }

  on(listener: NetListener): () => void {
    this._listeners.push(listener);
    return () => {
      const i = this._listeners.indexOf(listener);
      if (i >= 0) this._listeners.splice(i, 1);
    };
  }

  // ---- connection ----

  async connect(addr: string): Promise<void> {
    await this._ensurePushListener();
    await this.deps.invoke("net_connect", { addr });
    this._state = "connecting";
    this._startPolling();
    this._armWatchdog();
  }

  async connectAndJoin(addr: string, alias: string, arena = "", ticket = ""): Promise<void> {
    this._connectionGen++;
    this._autoAlias = alias;
    this._autoTicket = ticket === "" ? null : ticket;
    this._autoArena = arena;
    this._autoAddr = addr;
    console.log("[MorvaskNet] connectAndJoin:", addr, "as", alias, "gen", this._connectionGen);
    await this.connect(addr);
  }

  async connectFromServerXml(serverPath: string): Promise<string> {
    await this._ensurePushListener();
    const addr = await this.deps.invoke<string>("net_connect_server_xml", { serverPath });
    this._state = "connecting";
    this._startPolling();
    this._armWatchdog();
    return addr;
  }

  async disconnect(): Promise<void> {
    this._connectionGen++;
    this._clearWatchdog();
    console.warn("[MorvaskNet] disconnect() called", { state: this._state, gen: this._connectionGen }, new Error().stack);
    this._autoAlias = null;
    this._autoArena = null;
    this._switchingArena = false;
    this._stopPolling();
    await this.deps.invoke("net_disconnect");
    this._state = "disconnected";
  }

  async switchArena(addr: string, alias: string, arena = "", ticket = ""): Promise<void> {
    if (this._switchingArena) {
      console.warn("[MorvaskNet] switchArena: BLOCKED — already switching");
      return;
    }
    this._switchingArena = true;
    try {
      const backendAddr = await this.deps.invoke<string>("net_server_addr").catch(() => "");
      const backendState = await this.fetchState().catch(() => "disconnected" as NetState);
      console.log("[MorvaskNet] switchArena:", { target: addr, backendAddr, backendState, local: this._state });
      const sameZone = backendAddr !== "" && backendAddr === addr;
      if (sameZone && backendState === "in_zone") {
        console.log("[MorvaskNet] switchArena: same zone — sending the arena join directly");
        await this.joinArena(arena);
        return;
      }
      if (sameZone && backendState !== "disconnected") {
        console.log("[MorvaskNet] switchArena: same zone — waiting for the existing connection");
        this._autoAlias = alias;
        this._autoTicket = ticket === "" ? null : ticket;
        this._autoArena = arena;
        this._autoAddr = addr;
        this._startPolling();
        if (backendState === "connected") await this.login(alias, ticket);
        return;
      }
      if (backendState !== "disconnected") {
        console.log("[MorvaskNet] switchArena: disconnecting first");
        await this.disconnect();
        // disconnect() ends any switch; this one is still running and keeps others out.
        this._switchingArena = true;
        await new Promise((resolve) => setTimeout(resolve, SWITCH_WAIT_MS));
      }
      await this.connectAndJoin(addr, alias, arena, ticket);
    } finally {
      this._switchingArena = false;
    }
  }

  login(username: string, ticket = ""): Promise<void> {
    this._loginAlias = username;
    return this.deps.invoke("net_login", { username, ticket });
  }

  async joinArena(arenaName: string): Promise<void> {
    this._emit({ type: "ArenaJoining", arena: arenaName });
    await this.deps.invoke("net_join_arena", { arenaName });
  }

  async completeJoin(generation?: number): Promise<void> {
    if (generation !== undefined && generation !== this._connectionGen) {
      console.warn("[MorvaskNet] completeJoin: stale generation", generation, "current", this._connectionGen);
      return;
    }
    if (this._pendingArena === null) return;
    const arena = this._pendingArena;
    this._pendingArena = null;
    console.log("[MorvaskNet] Zone loaded — now joining arena:", arena || "(auto)");
    await this.joinArena(arena);
  }

  async fetchState(): Promise<NetState> {
    const state = await this.deps.invoke<NetState>("net_state");
    this._state = state;
    return state;
  }

  acceptOptionalUpdates(filenames: string[]): Promise<void> {
    return this.deps.invoke("net_accept_optional_updates", { filenames });
  }

  sendKeepalive(): Promise<void> {
    return Promise.resolve();
  }

  // ---- player actions ----

  async sendChat(message: string, chatType = 0, recipient = "", bong = 0): Promise<void> {
    const pieces = splitChat(message, recipient);
    if (pieces.length > 1 && COMMAND_PREFIXES.some((p) => message.startsWith(p))) {
      console.warn(
        `[Net] Command is ${utf8Length(message)} bytes, split into ${pieces.length} pieces; only the first carries the command prefix`,
      );
    }
    for (const piece of pieces) await this.deps.invoke("net_send_chat", { chatType, message: piece, recipient, bong });
  }

  private async send(cmd: string, args: Record<string, unknown>): Promise<void> {
    await this.deps.invoke(cmd, args);
  }

  sendPlayerJoin(vehicleId: number) {
    return this.send("net_send_player_join", { vehicleId });
  }
  sendPlayerUpdate(u: PlayerUpdate) {
    const { energy, health, velocityX, velocityY, velocityZ, positionX, positionY, positionZ, yaw, direction, itemId } = u;
    return this.send("net_send_player_update", {
      energy,
      health,
      velocityX,
      velocityY,
      velocityZ,
      positionX,
      positionY,
      positionZ,
      yaw,
      direction,
      itemId,
      activeEquip: u.activeEquip ?? [],
    });
  }
  sendSpectatorUpdate(x: number, y: number, spectating: number) {
    return this.send("net_send_spectator_update", { positionX: x, positionY: y, playerSpectating: spectating });
  }
  sendExplosion(x: number, y: number, z: number, explosionId: number) {
    return this.send("net_send_explosion", { positionX: x, positionY: y, positionZ: z, explosionId });
  }
  sendPlayerDeath(killType: number, killerPlayerId: number, killedVehicleId: number, x: number, y: number) {
    return this.send("net_send_player_death", { killType, killerPlayerId, killedVehicleId, deathX: x, deathY: y });
  }
  sendDamageEvent(x: number, y: number, z: number, damageId: number) {
    return this.send("net_send_damage_event", { damageX: x, damageY: y, damageZ: z, damageId });
  }
  sendPlayerPickup(dropId: number, quantity: number) {
    return this.send("net_send_player_pickup", { itemDropId: dropId, quantity });
  }
  sendPlayerDrop(itemId: number, quantity: number, x: number, y: number) {
    return this.send("net_send_player_drop", { itemId, quantity, dropX: x, dropY: y });
  }
  sendPlayerUseItem(itemId: number, x: number, y: number, yaw: number, targetVehicle = 0) {
    return this.send("net_send_player_use_item", { itemId, useX: x, useY: y, yaw, targetVehicle });
  }
  sendShop(itemId: number, quantity: number) {
    return this.send("net_send_shop", { itemId, quantity });
  }
  sendShopSkill(skillId: number) {
    return this.send("net_send_shop_skill", { skillId });
  }
  sendPlayerSwitch(open: boolean, switchId: number) {
    return this.send("net_send_player_switch", { open, switchId });
  }
  sendPlayerFlag(pickup: boolean, flagId: number, success = true) {
    return this.send("net_send_player_flag", { pickup, flagId, success });
  }
  sendPlayerProduce(computerVehicleId: number, produceItemIndex: number) {
    return this.send("net_send_player_produce", { computerVehicleId, produceItemIndex });
  }
  sendBallPickup(ballId: number) {
    return this.send("net_send_ball_pickup", { ballId });
  }
  sendBallDrop(drop: BallDrop) {
    return this.send("net_send_ball_drop", drop as unknown as Record<string, unknown>);
  }
  sendItemExpired(itemId: number) {
    return this.send("net_send_item_expired", { itemId });
  }
  sendVehiclePickup(vehicleId: number) {
    return this.send("net_send_vehicle_pickup", { vehicleId });
  }
  sendPlayerPortal(portalId: number) {
    return this.send("net_send_player_portal", { portalId });
  }
  sendSetBanner(bytes: ArrayLike<number>) {
    return this.send("net_send_set_banner", { bannerData: Array.from(bytes) });
  }
  sendBannerTo(targetPlayerId: number, bytes: ArrayLike<number>) {
    return this.send("net_send_banner_to", { targetPlayerId, bannerData: Array.from(bytes) });
  }
  sendChartRequest(chartType: number, options = "") {
    return this.send("net_send_chart_request", { chartType, options });
  }
  sendEnvironment(bytes: ArrayLike<number>) {
    return this.send("net_send_environment", { data: Array.from(bytes) });
  }
  sendFrames(frames: unknown) {
    return this.send("net_send_frames", { frames });
  }
  sendAllowSpectator(allow: boolean, playerId = 0) {
    return this.send("net_send_allow_spectator", { allow, playerId });
  }
  sendRequestSpectator(playerId: number) {
    return this.send("net_send_request_spectator", { playerId });
  }

  // ---- event intake ----

  private _ensurePushListener(): Promise<void> {
    if (this._pushListenerReady) return this._pushListenerReady;
    this._pushListenerReady = this.deps
      .listen<NetEvent[]>("net-events", (e) => this._onPush(e.payload))
      .then(() => undefined)
      .catch((err) => {
        console.error("[MorvaskNet] net-events listen failed — timer poll only:", err);
        this._pushListenerReady = null;
      });
    return this._pushListenerReady;
  }

  private _onPush(batch: NetEvent[]): void {
    if (!this._pushMode) {
      this._pushMode = true;
      console.log("[MorvaskNet] push mode active — timer poll retired");
    }
    const now = this.deps.now();
    if (this._lastIpcRecvAt > 0) {
      const gap = Math.floor(now - this._lastIpcRecvAt);
      if (now - this._lastIpcRecvAt > IPC_GAP_MS) {
        const msg = `[IPCGAP] ${gap}ms since last net-events delivery (batch=${batch.length})`;
        console.warn(msg);
        this.deps.invoke("debug_log", { msg }).catch(() => {});
        try {
          performance.measure(`IPC-GAP ${gap}ms`, { start: this._lastIpcRecvAt, end: now });
        } catch {
          // the clock of the measure is the page's; a fake clock's instants may not fit it
        }
      }
    }
    this._lastIpcRecvAt = now;
    for (const event of batch) this._handleEvent(event);
  }

  private _startPolling(): void {
    void this._ensurePushListener();
    if (this._pollTimer) return;
    this._pollTimer = setInterval(() => void this._poll(), POLL_MS);
  }

  private _stopPolling(): void {
    if (this._pollTimer) clearInterval(this._pollTimer);
    this._pollTimer = null;
  }

  private async _poll(): Promise<void> {
    if (this._pushMode) return this._stopPolling();
    if (this._pollInFlight) return;
    this._pollInFlight = true;
    try {
      const events = await this.deps.invoke<NetEvent[]>("net_poll");
      for (const event of events ?? []) this._handleEvent(event);
    } catch {
      // the next tick polls again
    } finally {
      this._pollInFlight = false;
    }
  }

  private _emit(event: NetEvent): void {
    for (const listener of [...this._listeners]) {
      try {
        listener(event);
      } catch (err) {
        console.error("[MorvaskNet] Listener error:", err);
      }
    }
  }

  private _handleEvent(event: NetEvent): void {
    switch (event.type) {
      case "Connected":
        this._state = "connected";
        break;
      case "Disconnected":
        if (this._state === "connecting" || this._state === "connected") {
          console.log("[MorvaskNet] Ignoring stale Disconnected event (already reconnecting)");
        } else {
          this._state = "disconnected";
          this._autoAlias = null;
          this._autoArena = null;
          this._pendingArena = null;
          this._stopPolling();
        }
        break;
      case "ArenaEntered":
        this._state = "in_zone";
        break;
    }
    this._handleAutoConnect(event);
    this._emit(event);
  }

  // The generation is the one of this connection, so a join scheduled before a reconnect
  // is skipped instead of joining on the new connection.
  private _scheduleJoin(): void {
    this._pendingArena = this._autoArena ?? "";
    const gen = this._connectionGen;
    setTimeout(() => void this.completeJoin(gen).catch(() => {}), JOIN_DELAY_MS);
  }

  private _handleAutoConnect(event: NetEvent): void {
    if (this._autoAlias === null) return;
    switch (event.type) {
      case "Connected": {
        if (this._loginSentGen === this._connectionGen) {
          console.log("[MorvaskNet] Duplicate Connected (late push after watchdog synthesis?) — login already sent, skipping");
          return;
        }
        this._loginSentGen = this._connectionGen;
        console.log("[MorvaskNet] Auto-login as:", this._autoAlias);
        this._loginConfirmed = false;
        this._assetsReady = false;
        this.login(this._autoAlias, this._autoTicket ?? "").catch((err) => {
          console.error("[MorvaskNet] Auto-login failed:", errorText(err));
          this._autoAlias = null;
        });
        return;
      }
      case "LoginResult": {
        const result = event as { success?: boolean; message?: string };
        if (result.success) {
          this._loginConfirmed = true;
          if (this._assetsReady) {
            console.log("[MorvaskNet] Login confirmed + assets already ready — waiting for zone load");
            this._scheduleJoin();
          }
          return;
        }
        if (this._loginConfirmed) {
          console.log("[MorvaskNet] Ignoring stale LoginResult failure after confirmed login: " + result.message);
          return;
        }
        console.warn("[MorvaskNet] Login rejected:", result.message);
        this._autoAlias = null;
        this._pendingArena = null;
        this.disconnect().catch(() => {});
        return;
      }
      case "AssetReady": {
        if (this._state === "in_zone") {
          console.log("[MorvaskNet] AssetReady while in_zone — downloads apply on the next zone load, ignoring");
          return;
        }
        this._assetsReady = true;
        if (!this._loginConfirmed) {
          console.log("[MorvaskNet] Assets ready — waiting for login confirmation before joining arena");
          return;
        }
        console.log("[MorvaskNet] Assets ready + login confirmed — waiting for zone load to complete before joining arena");
        this._scheduleJoin();
        return;
      }
      case "ArenaEntered":
        console.log("[MorvaskNet] Arena entered — multiplayer active");
        this._autoAlias = null;
        this._autoArena = null;
        return;
      case "Disconnected":
        if (this._state === "disconnected") {
          this._autoAlias = null;
          this._autoArena = null;
          this._pendingArena = null;
        }
        return;
    }
  }

  // ---- connect watchdog ----

  private _clearWatchdog(): void {
    if (this._connectWatchdogTimer) clearTimeout(this._connectWatchdogTimer);
    this._connectWatchdogTimer = null;
  }

  private _armWatchdog(): void {
    this._clearWatchdog();
    const gen = this._connectionGen;
    const started = this.deps.now();
    let inZoneAnswers = 0;
    const over = () => gen !== this._connectionGen || this._state === "in_zone" || this._state === "disconnected";
    const tick = async () => {
      this._connectWatchdogTimer = null;
      if (over()) return;
      const backend = await this.deps.invoke<string>("net_state").catch(() => "");
      if (over()) return;
      if (backend === "in_zone") {
        if (++inZoneAnswers >= 2) {
          console.warn("[MorvaskNet] Join watchdog: backend is in_zone but the ArenaEntered event never arrived — synthesizing it");
          this._handleEvent({ type: "ArenaEntered" });
          return;
        }
      } else {
        inZoneAnswers = 0;
        if (this._state === "connecting" && (backend === "connected" || backend === "logging_in")) {
          console.warn(`[MorvaskNet] Join watchdog: backend is ${backend} but the Connected event never arrived — synthesizing it`);
          this._handleEvent({ type: "Connected" });
        }
      }
      const elapsed = this.deps.now() - started;
      if (elapsed >= CONNECT_TIMEOUT_MS && this._state === "connecting") {
        console.warn("[MorvaskNet] Connect watchdog: no server response in 6s — failing gracefully");
        await this.disconnect().catch(() => {});
        this._emit({ type: "Disconnected", reason: CONNECT_TIMEOUT_REASON });
        return;
      }
      if (elapsed >= JOIN_GIVE_UP_MS) {
        console.warn("[MorvaskNet] Join watchdog: state unchanged after 45s — giving up resync");
        return;
      }
      if (gen === this._connectionGen) this._connectWatchdogTimer = setTimeout(() => void tick(), WATCHDOG_MS);
    };
    this._connectWatchdogTimer = setTimeout(() => void tick(), WATCHDOG_MS);
  }
}

const shellDeps: NetDeps = {
  invoke: (cmd, args) => shellInvoke(cmd, args),
  listen: (event, handler) => shellListen(event, handler),
  now: () => performance.now(),
};

/** The page's controller, made when this module loads. */
export const netController = new NetController(shellDeps);
