// Turns the game client's events into the state of the online session: the roster of remote
// players, the local player's identity, team and spectator status, flags, crowns, tickers,
// charts, the kill feed and the chat lines that announce what happened. The live world
// belongs to the game canvas and is changed only through its named operations, each
// skipped while the canvas does not offer it. Events are handled one at a time, in order.
//
// Every text from the server (names, chat, arena messages) is handed on as plain text; the
// chat view renders it as text, never as markup.
import type { ClientEvent, NetEvent } from "./clientEvents";
import {
  optionalUpdatesQuestion,
  floatFromBits,
  BANNER_BYTES,
  isSpectatorTeamName,
  BOT_SIGHTING_MS,
  DISPLAY_CHART_SELECT_MS,
  JOIN_COLOR,
} from "./sessionModel";
import {
  onBannerData,
  onFlagUpdate,
  onGameReset,
  onItemUsed,
  onSetCrowns,
  onVehicleDestroy,
  onVehiclesUpdate,
} from "./sessionWorld";
import { onArenaMessage, onChat } from "./sessionChat";
import { onVehicleDeath } from "./sessionDeaths";
import { onBindVehicle, onReliableGapSkipped } from "./spectatorStatus";
import { newPlayStatus, SessionRecord } from "./sessionRecord";

export const ZONE_CFG_KEY = "zoneCfgByAddr";

/** Records which .cfg belongs to a zone address in the local-storage object "zoneCfgByAddr". */
function rememberZoneCfg(address: string, path: string): void {
  try {
    let map: Record<string, string> = {};
    const stored = JSON.parse(localStorage.getItem(ZONE_CFG_KEY) ?? "{}") as unknown;
    if (stored && typeof stored === "object" && !Array.isArray(stored)) map = stored as Record<string, string>;
    map[address] = path;
    localStorage.setItem(ZONE_CFG_KEY, JSON.stringify(map));
  } catch {
    // an unreadable or full storage only loses the memory of this zone's file
  }
}

export class ClientSession extends SessionRecord {
  private botCounter = 0;

  handle(event: NetEvent): void {
    const e = event as ClientEvent;
    switch (e.type) {
      case "Chat":
        return onChat(this, e);
      case "PlayerEnter":
        return this.onPlayerEnter(e);
      case "PlayerLeave":
        return this.onPlayerLeave(e.player_id);
      case "ChangeTeam":
        return this.onChangeTeam(e);
      case "SetBounty":
        return this.onSetBounty(e.player_id, e.bounty);
      case "VehicleDeath":
        return onVehicleDeath(this, e);
      case "ArenaMessage":
        return onArenaMessage(this, e);
      case "FlagUpdate":
        return onFlagUpdate(this, e);
      case "SetCrowns":
        return onSetCrowns(this, e);
      case "BallState":
        this.canvasOp("setLocalCarryingBall")?.(this.ownId !== null && e.carrier_player_id === this.ownId);
        return;
      case "VehicleDestroy":
        return onVehicleDestroy(this, e.vehicle_id);
      case "ItemUsed":
        return onItemUsed(this, e);
      case "BannerData":
        return onBannerData(this, e);
      case "ArenaList":
        this.arenaList = { arenas: e.arenas, at: this.env.now() };
        return;
      case "PingUpdate":
        this.ping = e.ping_ms;
        this.hud.ping = e.ping_ms;
        this.canvasOp("setNetPing")?.(e.ping_ms);
        return;
      case "ScoreChart":
        return this.onScoreChart(e);
      case "DisplayChart": {
        const now = this.env.now();
        this.displayCharts.set(e.title, { type: "display", title: e.title, columns: e.columns, rows: e.rows, receivedAt: now });
        this.chartVersion++;
        const asked = this.env.lastChartRequestAt?.() ?? 0;
        if (asked > 0 && now - asked <= DISPLAY_CHART_SELECT_MS) {
          this.selectedChart = "display:" + e.title;
          this.chartVersion++;
        }
        return;
      }
      case "ArenaJoining":
        this.clearArena();
        this.arenaName = e.arena;
        return;
      case "ArenaEntered":
        if (!this.spectatorMode) this.enterSpectatorMode();
        this.arenaEnteredAt = this.env.now();
        this.lastSpectateRequestAt = 0;
        this.status.arenaSpectatorPending = true;
        this.status.spectatorVehicle = null;
        return;
      case "BindVehicle":
        return onBindVehicle(this, e);
      case "ReliableGapSkipped":
        if (this.env.netState && this.env.netState() !== "in_zone") return;
        return onReliableGapSkipped(this);
      case "GameReset":
        return onGameReset(this);
      case "PlayerUpdate":
        return this.onPlayerUpdate(e.player_id, e, false);
      case "PlayerTeamUpdate":
        return this.onPlayerUpdate(e.player_id, e, true);
      case "VehiclesUpdate":
        return onVehiclesUpdate(this, e);
      case "Projectile":
        this.canvasOp("spawnServerProjectile")?.(e.position_x, e.position_y, e.position_z, e.projectile_id, e.yaw, e.player_id);
        return;
      case "ItemsUpdate":
        this.canvasOp("setNetGroundItems")?.(
          e.items.map((i) => ({ posX: i.pos_x, posY: i.pos_y, dropId: i.drop_id, itemId: i.item_id, quantity: i.quantity })),
        );
        return;
      case "ItemDrop":
        this.canvasOp("updateNetGroundItem")?.(e.drop_id, e.quantity);
        return;
      case "VehicleState":
        if (e.flags & 1) this.canvasOp("resetPlayerEnergy")?.();
        if (e.flags & 2) this.canvasOp("resetPlayerHealth")?.();
        if (e.flags & 4) this.canvasOp("resetPlayerVelocity")?.();
        if (e.energy !== 0 && !(e.flags & 1)) this.canvasOp("setPlayerEnergy")?.(e.energy);
        return;
      case "LioUpdate":
        this.waitingSwitches.push(...e.updates);
        return this.flushSwitches();
      case "MultiItem":
        if (!this.spectatorMode) this.canvasOp("applyMultiItemHeal")?.(e.multi_item_id, e.item_count);
        return;
      case "PlayerWarp":
        return this.warp(Math.round((e.top_x + e.bottom_x) / 2), Math.round((e.top_y + e.bottom_y) / 2), e.warp_flags);
      case "PlayerWarpEx":
        return this.warp(floatFromBits(e.position_x), floatFromBits(e.position_y), e.warp_flags);
      case "BannerInfo": {
        if (e.banner_data.length < BANNER_BYTES) return;
        const key = `net_banner_${e.player_id}`;
        this.env.storeBanner?.(key, e.banner_data.slice(0, BANNER_BYTES));
        this.bannerKeys.set(e.player_id, key);
        if (this.bodies.has(e.player_id)) this.canvasOp("setNetPlayerBanner")?.(e.player_id, key);
        return;
      }
      case "AssetOptionalUpdates":
        if (e.files.length === 0 || !this.env.confirm) return;
        void this.env.confirm(optionalUpdatesQuestion(e.files)).then((yes) => {
          if (yes) this.env.acceptOptionalUpdates?.(e.files);
        });
        return;
      case "DownloadProgress":
        this.downloadOverlay = { currentFile: e.current_file, filesDone: e.files_done, filesTotal: e.files_total, files: e.files };
        if (e.files_total > 0) this.env.forgetLoadedZone?.();
        return;
      case "AssetReady":
        return this.onAssetReady(e.assets);
      case "PlayerState":
        return this.onPlayerState(e);
      case "Skills":
        this.ownedSkills.clear();
        for (const id of e.skill_ids) this.ownedSkills.add(id);
        return;
      case "ShopFinished":
        this.line("arena", e.success ? "Purchase complete" : "Purchase failed");
        return;
      case "PlayerSpectate":
        if (e.player_id === 0) this.line("arena", "Spectate ended by server");
        return;
      case "Disconnected":
        this.clearArena();
        this.ownTeam = null;
        this.ownId = null;
        this.flagsKnown = false;
        this.tickers.clear();
        this.sightings.clear();
        this.vehicleTypes.clear();
        this.ownedSkills.clear();
        this.waitingSwitches.length = 0;
        this.waitingTurrets.clear();
        this.waitingVehicles.length = 0;
        this.preAnnounced.clear();
        this.baseVehicles.clear();
        this.radarFlags = [];
        this.ping = 0;
        this.line("arena", "Disconnected: " + e.reason);
        return;
    }
  }


  private clearArena(): void {
    this.canvasOp("removeAllNetPlayers")?.();
    Object.assign(this.status, newPlayStatus());
    this.ownBase = null;
    this.occupied.clear();
    this.baseVehicles.clear();
    this.radarFlags = [];
    this.roster.clear();
    this.bodies.clear();
    this.pendingStats.clear();
    this.flags.clear();
    this.crowns.clear();
    this.crownVersion++;
    this.ownEntryProcessed = false;
    this.firstEntryExpected = true;
    this.schedulePublish();
  }

  // ---- chat ----

  /** The zone's files are there: find its .cfg, remember it for the address and load it. */
  private onAssetReady(assets: string[]): void {
    this.env.setTimeout(() => (this.downloadOverlay = null), 800);
    const cfg = assets.find((a) => a.toLowerCase().endsWith(".cfg"));
    if (!cfg) return;
    const install = this.env.installPath?.() ?? "";
    const server = this.env.localServerPath?.() ?? "";
    let path = "";
    if (install) path = `${install}/${cfg.toLowerCase()}`;
    else if (server) path = `${server}/assets/${cfg}`;
    if (!path) {
      console.warn("[Net] AssetReady but no Morvask/server path — cannot resolve " + cfg);
      return;
    }
    path = path.replace(/\\/g, "/");
    const address = this.env.zoneAddress?.();
    if (address) rememberZoneCfg(address, path);
    this.env.startZoneLoad?.(path, this.env.connectionGen?.() ?? 0);
  }

  // ---- players ----

  /** Whether a player enters as a spectator: by team name, vehicle definition or announcement. */
  private entersAsSpectator(e: Extract<ClientEvent, { type: "PlayerEnter" }>): { spectator: boolean; announced: boolean } {
    const announced = this.preAnnounced.delete(e.player_id);
    const byDef = (typeId: number | undefined) => typeId !== undefined && this.env.vehicleDefType?.(typeId) === 4;
    const spectator =
      isSpectatorTeamName(e.team_name) || byDef(e.vehicle_type_id) || byDef(this.vehicleTypes.get(e.player_id)) || announced;
    return { spectator, announced };
  }

  private onPlayerEnter(e: Extract<ClientEvent, { type: "PlayerEnter" }>): void {
    const { spectator, announced } = this.entersAsSpectator(e);
    const isOwnAlias = e.alias.toLowerCase() === this.env.ownAlias().toLowerCase();
    const local = isOwnAlias && (this.ownId === null || this.ownId === e.player_id || this.firstEntryExpected);
    if (isOwnAlias && !local) console.warn("[Net] a second session of the local alias entered as player", e.player_id);
    if (local && this.ownId !== null && this.ownId !== e.player_id) {
      // A new arena: nothing of the old one stays.
      this.canvasOp("removeAllNetPlayers")?.();
      this.roster.clear();
      this.bodies.clear();
      this.ownEntryProcessed = false;
    }
    const sighting = this.sightings.get(e.player_id);
    this.sightings.delete(e.player_id);
    const formerBot = this.roster.get(e.player_id)?.isBot === true;
    if (formerBot) {
      this.canvasOp("removeNetPlayer")?.(e.player_id);
      this.bodies.delete(e.player_id);
    }
    this.roster.set(e.player_id, {
      alias: e.alias,
      teamName: spectator ? "spec" : e.team_name,
      teamId: e.team_id,
      vehicleId: e.vehicle_type_id,
      x: sighting?.x ?? 0,
      y: sighting?.y ?? 0,
      vx: sighting?.vx ?? 0,
      vy: sighting?.vy ?? 0,
      direction: 0,
      health: sighting?.health ?? 0,
      bounty: 0,
      lastUpdateTime: sighting ? this.env.now() : 0,
      isSpectating: spectator,
      specByVehicle: announced,
      isBot: false,
    });
    this.baseVehicles.set(e.player_id, e.vehicle_type_id);
    if (local) {
      this.ownId = e.player_id;
      this.firstEntryExpected = false;
      const teamChanged = this.ownTeam === null || this.ownTeam.teamId !== e.team_id;
      if (teamChanged) {
        this.ownTeam = { teamId: e.team_id, teamName: spectator ? "spec" : e.team_name };
        this.reclassifyAll();
      }
      if (!this.ownEntryProcessed) {
        this.ownEntryProcessed = true;
        this.env.onOwnFirstEntry?.();
        if (this.spectatorMode) for (const id of this.roster.keys()) if (id !== e.player_id) this.env.sendRequestSpectator?.(id);
      }
      if (spectator && !this.spectatorMode) this.enterSpectatorMode();
    } else {
      if (!spectator) this.spawnBody(e.player_id);
      if (this.ownEntryProcessed && this.env.now() - this.env.zoneTransitionEndedAt() > 500)
        this.line("join", "Entering: " + e.alias, JOIN_COLOR);
    }
    this.schedulePublish();
  }

  private onPlayerUpdate(
    id: number,
    e: Extract<ClientEvent, { type: "PlayerUpdate" }> | Extract<ClientEvent, { type: "PlayerTeamUpdate" }>,
    teammate: boolean,
  ): void {
    if (id === this.ownId) return;
    const now = this.env.now();
    let p = this.roster.get(id);
    if (!p) {
      if (e.position_x === 0 && e.position_y === 0) return;
      const seen = this.sightings.get(id);
      const record = { x: e.position_x, y: e.position_y, vx: e.velocity_x, vy: e.velocity_y, vehicleId: e.vehicle_id, health: e.health, teammate };
      if (!seen) {
        this.sightings.set(id, { ...record, firstSeen: now });
        return;
      }
      this.sightings.set(id, { ...record, firstSeen: seen.firstSeen });
      const type = this.vehicleTypes.get(e.vehicle_id & 0xffff);
      if (now - seen.firstSeen < BOT_SIGHTING_MS || type === undefined) return;
      this.sightings.delete(id);
      p = {
        alias: `Bot ${++this.botCounter}`,
        teamName: "bot",
        teamId: teammate ? (this.ownTeam?.teamId ?? -1) : -1,
        vehicleId: type,
        x: 0,
        y: 0,
        vx: 0,
        vy: 0,
        direction: 0,
        health: 0,
        bounty: 0,
        lastUpdateTime: 0,
        isSpectating: false,
        specByVehicle: false,
        isBot: true,
      };
      this.roster.set(id, p);
      const spawn = this.canvasOp("spawnNetPlayer");
      if (spawn && spawn(id, p.alias, teammate ? "player" : "enemy", p.teamId, type) >= 0) this.bodies.add(id);
    }
    p.x = e.position_x;
    p.y = e.position_y;
    p.vx = e.velocity_x;
    p.vy = e.velocity_y;
    p.direction = e.direction;
    p.health = e.health;
    p.lastUpdateTime = now;
    if (p.isSpectating && !p.specByVehicle && e.health > 0) p.isSpectating = false;
    if (!p.isSpectating && !this.bodies.has(id)) this.spawnBody(id);
    const full = e.type === "PlayerTeamUpdate";
    this.canvasOp("updateNetPlayer")?.(
      id,
      e.position_x,
      e.position_y,
      e.velocity_x,
      e.velocity_y,
      e.yaw,
      e.health,
      full ? e.energy : undefined,
      e.direction,
      e.tick_update,
      full ? undefined : e.cloaked,
      full ? e.active_equip : undefined,
    );
    if (e.item_id > 0) this.canvasOp("spawnNetProjectile")?.(id, e.item_id, e.yaw, e.tick_update, e.position_x, e.position_y);
    else if (e.item_id < 0) p.bounty = -e.item_id;
    this.schedulePublish();
  }

  private warp(x: number, y: number, flags: number): void {
    this.canvasOp("warpToPositionNet")?.(x, y, (flags & 4) !== 0);
  }

  /** Switch states wait until the canvas can take them. */
  private flushSwitches(): void {
    const set = this.canvasOp("setNetSwitchState");
    if (!set) return;
    while (this.waitingSwitches.length > 0) {
      const next = this.waitingSwitches[0];
      if (set(next.switch_id, next.open) === false) return;
      this.waitingSwitches.shift();
    }
  }

  private onPlayerState(e: Extract<ClientEvent, { type: "PlayerState" }>): void {
    const inv = this.env.inventory;
    if (inv) {
      const kept = e.inventory.filter(([id, quantity]) => quantity > 0 && !inv.isUpgrade(id));
      const keptIds = new Set(kept.map(([id]) => id));
      for (const [id, quantity] of kept) inv.setQuantity(id, quantity);
      for (const held of inv.held()) if (!keptIds.has(held.itemId) && !inv.hasExpireTimer(held.itemId)) inv.setQuantity(held.itemId, 0);
      this.inventoryIds = [...keptIds];
      inv.syncAlwaysOnUtilities();
      if (keptIds.size > 0) inv.slotsAfterSync?.(this.inventoryIds);
      if (e.cash > 0) inv.addCash(e.cash - inv.cash());
    }
    this.env.sendAllowSpectator?.(true);
  }

  private spawnBody(id: number): void {
    const p = this.roster.get(id);
    const spawn = this.canvasOp("spawnNetPlayer");
    if (!p || !spawn) return;
    if (spawn(id, p.alias, this.classify(p.teamId), p.teamId, p.vehicleId) < 0) return;
    this.bodies.add(id);
    const banner = this.bannerKeys.get(id);
    if (banner) this.canvasOp("setNetPlayerBanner")?.(id, banner);
    const stats = this.pendingStats.get(id);
    if (stats) {
      this.canvasOp("addNetPlayerStats")?.(id, stats.k, stats.d);
      this.pendingStats.delete(id);
    }
  }

  private reclassifyAll(): void {
    const update = this.canvasOp("updateNetPlayerTeam");
    if (!update) return;
    for (const id of this.bodies) {
      const p = this.roster.get(id);
      if (p && id !== this.ownId && !isSpectatorTeamName(p.teamName)) update(id, this.classify(p.teamId), p.teamId);
    }
  }

  private onPlayerLeave(id: number): void {
    const p = this.roster.get(id);
    this.canvasOp("removeNetPlayer")?.(id);
    this.roster.delete(id);
    this.bodies.delete(id);
    this.line("join", "Leaving: " + (p ? p.alias : `Player #${id}`), JOIN_COLOR);
    this.schedulePublish();
  }

  private onChangeTeam(e: Extract<ClientEvent, { type: "ChangeTeam" }>): void {
    const spectator = isSpectatorTeamName(e.team_name);
    const p = this.roster.get(e.player_id);
    const oldTeam = p?.teamId;
    if (p) {
      p.teamId = e.team_id;
      p.teamName = e.team_name;
      if (spectator) p.isSpectating = true;
    }
    if (e.player_id === this.ownId) {
      this.ownTeam = { teamId: e.team_id, teamName: e.team_name };
      if (this.spectatorMode && !spectator) this.status.lastUnspecNoticeAt = this.env.now();
      if (!this.spectatorMode && spectator) this.enterSpectatorMode();
      this.reclassifyAll();
      this.line("arena", "Team joined: " + e.team_name);
    } else if (p && oldTeam !== e.team_id && this.bodies.has(e.player_id)) {
      this.canvasOp("updateNetPlayerTeam")?.(e.player_id, this.classify(e.team_id), e.team_id);
    }
    this.schedulePublish();
  }

  private onSetBounty(id: number, bounty: number): void {
    const p = this.roster.get(id);
    if (p) p.bounty = bounty;
    if (id === this.ownId) {
      this.ownBounty = bounty;
      this.canvasOp("setPlayerBounty")?.(bounty);
    }
    this.canvasOp("setNetPlayerBounty")?.(id, bounty);
  }

  // ---- charts ----

  private onScoreChart(e: Extract<ClientEvent, { type: "ScoreChart" }>): void {
    this.scoreCharts.set(e.chart_type, { type: "score", chartType: e.chart_type, columns: e.columns, entries: e.entries, receivedAt: this.env.now() });
    this.chartVersion++;
    if (e.chart_type !== 2) return;
    for (const entry of e.entries) {
      const id = this.findByAlias(entry.alias);
      if (id === null) continue;
      if (id === this.ownId) this.canvasOp("setLocalPlayerStats")?.(entry.kills, entry.deaths);
      else this.canvasOp("setNetPlayerStats")?.(id, entry.kills, entry.deaths);
      this.pendingStats.delete(id);
    }
  }
}
