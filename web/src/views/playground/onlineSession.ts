// The playground's side of a zone connection: the client session over the controller's
// events, the zone resync (a zone entered without its level loaded), joining and leaving the
// game online, the spectate request with automatic follow, the roster sweep of stale bot
// bodies and the console spectator audit.
import type { NetEvent } from "../../net/clientEvents";
import { useBannerStore } from "../../stores/useGameStores";
import { receivedBanner } from "../../hud/banners/bannerBroadcast";
import { ClientSession } from "../../net/clientSession";
import type { CanvasOps, ChatLine, RosterSummary, SessionEnv, ZoneTeam } from "../../net/sessionModel";
import { requestPlay } from "../../net/spectatorStatus";
import { spectatorAudit, staleBots, type SpecAudit } from "./spectatorRoster";

export const RESYNC_EVERY_MS = 4000;
export const AUTO_FOLLOW_EVERY_MS = 600;
export const ROSTER_SWEEP_EVERY_MS = 10000;
export const JOIN_HOLD_OFF_MS = 1500;
export const JOIN_NOTICE_MS = 3000;
export const NO_FOLLOW_BODY = 9999;

export interface OnlineController {
  readonly state: string;
  readonly address: string | null;
  readonly connectionGen: number;
  readonly loginAlias: string;
  on(listener: (event: NetEvent) => void): () => void;
  sendPlayerJoin(vehicleId: number): Promise<void>;
  sendRequestSpectator(playerId: number): Promise<void>;
  sendSpectatorUpdate(x: number, y: number, spectating: number): Promise<void>;
  sendAllowSpectator(allow: boolean, playerId?: number): Promise<void>;
  sendChat(message: string, chatType?: number, recipient?: string, bong?: number): Promise<void>;
}

/** Camera operations of the canvas used while spectating; any may be missing. */
export interface SpectatorCamera {
  setSpectateTarget?(playerId: number | null): void;
  setCameraPosition?(x: number, y: number): void;
}

export interface OnlineDeps {
  controller: OnlineController;
  now(): number;
  setTimeout(fn: () => void, ms: number): unknown;
  setInterval(fn: () => void, ms: number): unknown;
  clearInterval(handle: unknown): void;
  canvas(): (Partial<CanvasOps> & SpectatorCamera) | null;
  chat(line: ChatLine): void;
  zoneTeams(): ZoneTeam[];
  /** A zone vehicle definition's type (4 is a spectator vehicle). */
  vehicleDefType?(typeId: number): number | undefined;
  zoneMode(): string;
  chatChannels(): string[];
  /** The away message while away mode is on, else null. */
  awayMessage?(): string | null;
  /** Aliases whose chat is not shown ("?ignore"). */
  ignoreList?(): string[];
  /** Plays the zone's chat sound 1-30 of another player's line; false when the zone has none. */
  playBong?(bong: number): boolean;
  /** The local player's items as the inventory store holds them; the server's account list is copied into it. */
  inventory?: SessionEnv["inventory"];
  installPath(): string;
  /** The local server's folder and zone config, with its bind port. */
  localServer(): { folder: string; zoneConfig: string; port: number } | null;
  /** Where a .cfg for an address was remembered ("zoneCfgByAddr"). */
  cfgForAddress(address: string): string | undefined;
  startZoneLoad(cfgPath: string, generation: number): void;
  /** Whether a zone load runs, the loaded .cfg and the generation it was loaded for. */
  zoneLoad(): { loading: boolean; cfg: string | null; generation: number | undefined; ready: boolean };
  log(text: string): void;
  warn(text: string): void;
  /** The session's play status (spectating, own id, vehicle confirmed, connection state) changed. */
  changed(): void;
}

export class PlaygroundOnline {
  readonly session: ClientSession;
  roster: RosterSummary | null = null;
  /** Followed net player id, or null. */
  followTarget: number | null = null;
  selectedPlayer: number | null = null;
  pendingUnspec = false;
  pendingSince = 0;
  holdOffUntil = 0;
  private resyncedGen = -1;
  private timers: unknown[] = [];
  private stopEvents: (() => void) | null = null;

  constructor(private readonly d: OnlineDeps) {
    const c = d.controller;
    const warnSend = (what: string) => (err: unknown) => d.warn(`[Net] ${what} failed: ${err instanceof Error ? err.message : String(err)}`);
    this.session = new ClientSession({
      now: d.now,
      ownAlias: () => c.loginAlias,
      zoneTeams: d.zoneTeams,
      vehicleDefType: (typeId) => d.vehicleDefType?.(typeId),
      canvas: () => d.canvas(),
      chat: d.chat,
      ignoreList: () => d.ignoreList?.() ?? [],
      zoneTransitionEndedAt: () => 0,
      requestFrame: (fn) => void d.setTimeout(fn, 16),
      publish: (roster) => {
        this.roster = roster;
      },
      setTimeout: (fn, ms) => void d.setTimeout(fn, ms),
      sendRequestSpectator: (id) => void c.sendRequestSpectator(id).catch(warnSend("sendRequestSpectator")),
      sendAllowSpectator: (allow) => void c.sendAllowSpectator(allow).catch(warnSend("sendAllowSpectator")),
      sendPlayerJoin: (vehicle) =>
        void c.sendPlayerJoin(vehicle).catch(warnSend(vehicle === -1 ? "CS_PlayerJoin (spec)" : "CS_PlayerJoin (unspec)")),
      installPath: d.installPath,
      localServerPath: () => d.localServer()?.folder ?? "",
      zoneAddress: () => c.address,
      connectionGen: () => c.connectionGen,
      startZoneLoad: (cfg, gen) => {
        this.resyncedGen = gen;
        d.startZoneLoad(cfg, gen);
      },
      netState: () => c.state,
      zoneMode: d.zoneMode,
      chatChannels: d.chatChannels,
      awayMessage: () => d.awayMessage?.() ?? null,
      ...(d.inventory ? { inventory: d.inventory } : {}),
      ...(d.playBong ? { playBong: (bong: number) => d.playBong!(bong) } : {}),
      sendPrivate: (to, text) => void c.sendChat(text, 2, to).catch(warnSend("Away reply")),
      receiveBanner: (name, bytes) => useBannerStore.getState().setPendingBanner(receivedBanner(name, bytes, d.now())),
    });
  }

  start(): void {
    this.stopEvents = this.d.controller.on((event) => {
      const before = this.statusKey();
      const wasSpectating = this.session.spectatorMode;
      this.session.handle(event);
      if (event.type === "Disconnected") this.resetFlags();
      if (this.session.spectatorMode !== wasSpectating) {
        if (!this.session.spectatorMode) this.pendingUnspec = false;
        else this.followTarget = null;
      }
      // Position updates arrive many times a second; the view only redraws for a status change.
      if (this.statusKey() !== before) this.d.changed();
    });
    this.timers.push(this.d.setInterval(() => this.resync(), RESYNC_EVERY_MS));
    this.timers.push(this.d.setInterval(() => this.autoFollow(), AUTO_FOLLOW_EVERY_MS));
    this.timers.push(this.d.setInterval(() => this.sweep(), ROSTER_SWEEP_EVERY_MS));
  }

  stop(): void {
    this.stopEvents?.();
    this.stopEvents = null;
    for (const t of this.timers) this.d.clearInterval(t);
    this.timers = [];
    this.resetFlags();
  }

  private statusKey(): string {
    const st = this.session.status;
    return `${this.session.spectatorMode}|${this.session.ownId}|${st.playConfirmed}|${this.d.controller.state}`;
  }

  private resetFlags(): void {
    this.followTarget = null;
    this.selectedPlayer = null;
    this.pendingUnspec = false;
    this.holdOffUntil = 0;
  }

  get inZone(): boolean {
    return this.d.controller.state === "in_zone";
  }

  get spectating(): boolean {
    return this.session.spectatorMode;
  }

  /**
   * The player left the zone's view: its connection is being closed, so until a new connection
   * the resync must not load the zone back while the disconnect is still on its way.
   */
  leftZone(): void {
    this.resyncedGen = this.d.controller.connectionGen;
  }

  /** Loads the zone of the connection when the controller is in a zone the view has not loaded. */
  resync(): void {
    const c = this.d.controller;
    const load = this.d.zoneLoad();
    const gen = c.connectionGen;
    if (c.state !== "in_zone" || load.loading) return;
    if (load.cfg && load.generation === gen) return;
    if (this.resyncedGen === gen) return;
    this.resyncedGen = gen;
    const address = c.address ?? "";
    let cfg = address ? this.d.cfgForAddress(address) : undefined;
    const local = this.d.localServer();
    if (!cfg && local && address === `127.0.0.1:${local.port}` && local.zoneConfig) cfg = `${local.folder}/assets/${local.zoneConfig}`;
    if (!cfg) {
      this.d.log("[Net] In zone but no zone loaded and no cfg resolvable — staying on the zone list");
      return;
    }
    this.d.warn(`[Net] In zone but no zone loaded — resyncing zone load from ${cfg}`);
    this.d.startZoneLoad(cfg, gen);
  }

  /** F9 while spectating online: asks to play with the own player id. */
  joinGame(): "sent" | "no-identity" {
    const id = this.session.ownId;
    if (id === null) {
      this.d.chat({ channel: "feedback", text: "Cannot join yet — no player identity from the server (re-enter the arena if this persists)" });
      return "no-identity";
    }
    const now = this.d.now();
    this.pendingUnspec = true;
    this.pendingSince = now;
    this.holdOffUntil = now + JOIN_HOLD_OFF_MS;
    requestPlay(this.session, id);
    this.d.setTimeout(() => {
      if (this.session.spectatorMode && this.pendingUnspec && this.pendingSince === now) {
        this.d.chat({
          channel: "feedback",
          text: "Join request not confirmed by the server (arena locked or join denied) — try again or use *unspec",
        });
      }
    }, JOIN_NOTICE_MS);
    return "sent";
  }

  /**
   * "*unspec" online: pending until the server binds a playing vehicle, which then counts as our own request
   * (not as a forced unspec to undo); sends wait `holdOffMs`.
   */
  markPendingUnspec(holdOffMs = 0): void {
    const now = this.d.now();
    this.pendingUnspec = true;
    this.pendingSince = now;
    this.session.status.playRequested = true;
    this.session.status.playRequestedAt = now;
    if (holdOffMs > 0) this.holdOffUntil = now + holdOffMs;
  }

  /** The end of the "Go to Spectator" countdown online. */
  goSpectator(): void {
    this.session.status.playConfirmed = false;
    this.pendingUnspec = false;
    this.d.controller.sendPlayerJoin(-1).catch((err) => this.d.warn(`[Net] CS_PlayerJoin (spec) failed: ${String(err)}`));
  }

  /** Spectates a player: selects and follows them and asks the server for their view. */
  requestSpectate(playerId: number): void {
    this.selectedPlayer = playerId;
    this.followTarget = playerId;
    const hasBody = this.session.bodies.has(playerId);
    this.d.canvas()?.setSpectateTarget?.(playerId);
    if (!this.inZone) return;
    this.d.log(`[SPEC] request spectate npid=${playerId} idx=${hasBody ? playerId : "none yet"}`);
    this.session.lastSpectateRequestAt = this.d.now();
    this.d.controller.sendRequestSpectator(playerId).catch((err) => this.d.warn(`[Net] sendRequestSpectator failed: ${String(err)}`));
    const p = this.session.roster.get(playerId);
    if (p && (p.x !== 0 || p.y !== 0)) {
      this.d.controller.sendSpectatorUpdate(p.x, p.y, playerId).catch((err) => this.d.warn(`[Net] sendSpectatorUpdate failed: ${String(err)}`));
      this.d.canvas()?.setCameraPosition?.(p.x, p.y);
    }
  }

  /** Players that can be spectated: in the arena with a body, playing and alive, by id. */
  spectatable(): number[] {
    return [...this.session.roster]
      .filter(([id, p]) => id !== this.session.ownId && !p.isSpectating && p.health > 0 && this.session.bodies.has(id))
      .map(([id]) => id)
      .sort((a, b) => a - b);
  }

  /** Spectates the next (step 1) or previous (step -1) player after the followed one, wrapping. */
  spectateStep(step: 1 | -1): number | null {
    const ids = this.spectatable();
    if (ids.length === 0) return null;
    const at = this.followTarget === null ? -1 : ids.indexOf(this.followTarget);
    const next = at < 0 ? (step > 0 ? ids[0] : ids[ids.length - 1]) : ids[(at + step + ids.length) % ids.length];
    this.requestSpectate(next);
    return next;
  }

  /** The net player id the spectator camera follows, else -1. */
  followedNetId(): number {
    return this.followTarget ?? this.selectedPlayer ?? -1;
  }

  /** While spectating a ready zone with nobody followed: follow the first living net player. */
  autoFollow(): void {
    if (!this.session.spectatorMode || this.followTarget !== null || !this.d.zoneLoad().ready) return;
    for (const [id, p] of this.session.roster) {
      if (id === this.session.ownId || p.isSpectating || !this.session.bodies.has(id) || p.health <= 0) continue;
      this.d.log(`[Spectator] Auto-following ${p.alias} (npid=${id}, idx=${id})`);
      this.requestSpectate(id);
      return;
    }
  }

  /** Removes bot entries not updated for 60 s, with their bodies. */
  sweep(): void {
    const rosterView = new Map(
      [...this.session.roster].map(([id, p]) => [id, { ...p, spectating: p.isSpectating, lastUpdate: p.lastUpdateTime }]),
    );
    const stale = staleBots(rosterView, this.d.now());
    if (stale.length === 0) return;
    for (const id of stale) {
      this.d.canvas()?.removeNetPlayer?.(id);
      this.session.roster.delete(id);
      this.session.bodies.delete(id);
    }
    this.d.log(`[Net] roster sweep: evicted ${stale.length} stale ghost player(s)`);
    this.session.schedulePublish();
  }

  audit(): SpecAudit {
    const rosterView = new Map(
      [...this.session.roster].map(([id, p]) => [id, { ...p, spectating: p.isSpectating, lastUpdate: p.lastUpdateTime }]),
    );
    return spectatorAudit(rosterView, this.session.bodies);
  }
}
