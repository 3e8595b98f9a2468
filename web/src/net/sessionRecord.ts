// The online session's record: what the game client's events have made of the roster, the
// local player's identity, team and spectator status, flags, crowns, tickers, charts and the
// kill feed, with the few operations every event handler may use (canvas operations, chat
// lines, team sides, bodies falling, publishing the roster). The handlers of each kind of
// event take this record; the session that dispatches the events builds on it.
import type { FlagRecord, ScoreChartEntry, VehicleRecord } from "./clientEvents";
import {
  isSpectatorTeamName,
  type CanvasOps,
  type ChatChannel,
  type HudStats,
  type KillFeedEntry,
  type NetPlayer,
  type RadarFlag,
  type RosterSummary,
  type SessionEnv,
  type TickerSlot,
} from "./sessionModel";

/** The local player's play and spectator status (kept by spectatorStatus.ts). */
export interface PlayStatus {
  playConfirmed: boolean;
  playRequested: boolean;
  playRequestedAt: number;
  spectatorVehicle: boolean | null;
  arenaSpectatorPending: boolean;
  lastUnspecNoticeAt: number;
  spectatorLatchUntil: number;
}

export function newPlayStatus(): PlayStatus {
  return {
    playConfirmed: false,
    playRequested: false,
    playRequestedAt: 0,
    spectatorVehicle: null,
    arenaSpectatorPending: false,
    lastUnspecNoticeAt: 0,
    spectatorLatchUntil: 0,
  };
}

export class SessionRecord {
  readonly roster = new Map<number, NetPlayer>();
  readonly bodies = new Set<number>();
  readonly pendingStats = new Map<number, { k: number; d: number }>();
  readonly flags = new Map<number, FlagRecord>();
  flagsKnown = false;
  readonly crowns = new Set<number>();
  crownVersion = 0;
  readonly tickers = new Map<number, TickerSlot & { key: string }>();
  readonly killFeed: KillFeedEntry[] = [];
  readonly scoreCharts = new Map<number, { type: "score"; chartType: number; columns: string; entries: ScoreChartEntry[]; receivedAt: number }>();
  readonly displayCharts = new Map<string, { type: "display"; title: string; columns: string; rows: string[]; receivedAt: number }>();
  chartVersion = 0;
  arenaList: { arenas: { arena_name: string; player_count: number }[]; at: number } | null = null;
  ownId: number | null = null;
  ownTeam: { teamId: number; teamName: string } | null = null;
  ownEntryProcessed = false;
  firstEntryExpected = true;
  spectatorMode = false;
  /** The local player's play and spectator status (see spectatorStatus.ts). */
  readonly status: PlayStatus = newPlayStatus();
  ownBase: number | null = null;
  arenaEnteredAt = 0;
  arenaName = "";
  ownBounty = 0;
  ping = 0;
  lastSpectateRequestAt = 0;
  private publishScheduled = false;
  lastPmSender: string | null = null;
  readonly awayRepliedAt = new Map<string, number>();
  readonly occupied = new Map<number, number>();
  readonly baseVehicles = new Map<number, number>();
  readonly preAnnounced = new Set<number>();
  readonly waitingTurrets = new Map<number, VehicleRecord>();
  readonly waitingVehicles: { vehicleId: number; typeId: number; posX: number; posY: number; ownerId: number; yaw: number }[] = [];
  radarFlags: RadarFlag[] = [];
  ownCrownExpiry: number | null = null;
  crownKills = 0;
  readonly hud: HudStats = { netPlayerTeamKills: 0, netEnemyTeamKills: 0, ping: 0 };
  readonly sightings = new Map<number, { x: number; y: number; vx: number; vy: number; vehicleId: number; health: number; teammate: boolean; firstSeen: number }>();
  readonly vehicleTypes = new Map<number, number>();
  readonly waitingSwitches: { switch_id: number; open: boolean }[] = [];
  readonly bannerKeys = new Map<number, string>();
  readonly ownedSkills = new Set<number>();
  inventoryIds: number[] = [];
  selectedChart: string | null = null;
  downloadOverlay: { currentFile: string; filesDone: number; filesTotal: number; files: string[] } | null = null;

  constructor(readonly env: SessionEnv) {}

  canvasOp<K extends keyof CanvasOps>(name: K): CanvasOps[K] | undefined {
    const canvas = this.env.canvas();
    const op = canvas?.[name];
    return typeof op === "function" ? (op.bind(canvas) as CanvasOps[K]) : undefined;
  }

  line(channel: ChatChannel, text: string, color?: string, bong?: number): void {
    this.env.chat({ channel, text, ...(color ? { color } : {}), ...(bong ? { bong } : {}) });
  }

  effectiveOwnTeamId(): number {
    const own = this.ownTeam;
    if (!own) return -1;
    if (isSpectatorTeamName(own.teamName)) return this.env.zoneTeams()[0]?.id ?? 0;
    return own.teamId;
  }

  classify(teamId: number): "player" | "enemy" {
    const teams = this.env.zoneTeams();
    if (teamId === this.effectiveOwnTeamId()) return "player";
    if (teams.length > 0 && !teams.some((t) => t.id === teamId)) return "player";
    return "enemy";
  }

  enterSpectatorMode(): void {
    this.spectatorMode = true;
    this.canvasOp("enterSpectatorMode")?.();
  }

  /** Who acted, as a replay event names them: "You" for self, a roster alias or "Someone". */
  actorName(id: number): string {
    if (this.ownId !== null && (id === this.ownId || (id & 0xffff) === this.ownId)) return this.env.ownAlias() || "You";
    return this.roster.get(id)?.alias ?? "Someone";
  }

  findByAlias(alias: string): number | null {
    const lower = alias.toLowerCase();
    for (const [id, p] of this.roster) if (p.alias.toLowerCase() === lower) return id;
    return null;
  }

  /** The body falls after the canvas's death hold (at once when it has none); `killer` names who killed it. */
  killBodyAfterHold(id: number, killer?: string): void {
    const kill = this.canvasOp("killNetPlayerDummy");
    if (!kill) return;
    const hold = this.canvasOp("getNetDeathHoldMs")?.(id) ?? 0;
    if (hold > 0) this.env.setTimeout(() => kill(id, killer), hold);
    else kill(id, killer);
  }

  schedulePublish(): void {
    if (this.publishScheduled) return;
    this.publishScheduled = true;
    this.env.requestFrame(() => {
      this.publishScheduled = false;
      this.env.publish(this.summary());
    });
  }

  summary(): RosterSummary {
    const players = [...this.roster.values()];
    const counts = new Map<number, { teamId: number; teamName: string; count: number }>();
    for (const p of players) {
      if (p.isSpectating || isSpectatorTeamName(p.teamName)) continue;
      const c = counts.get(p.teamId) ?? { teamId: p.teamId, teamName: p.teamName, count: 0 };
      c.count++;
      counts.set(p.teamId, c);
    }
    return {
      players,
      summary: {
        players: [...this.roster.entries()]
          .filter(([, p]) => !p.isBot)
          .map(([playerId, p]) => ({ alias: p.alias, teamName: p.teamName, teamId: p.teamId, playerId, isSpectating: p.isSpectating })),
        myTeamId: this.ownTeam?.teamId ?? null,
        myTeamName: this.ownTeam?.teamName ?? null,
      },
      teamCounts: [...counts.values()].sort((a, b) => b.count - a.count || a.teamId - b.teamId),
      radarPlayers: [...this.roster.entries()]
        .filter(([, p]) => p.x !== 0 || p.y !== 0)
        .map(([netPlayerId, p]) => ({ x: p.x, y: p.y, teamId: p.teamId, alias: p.alias, netPlayerId, lastUpdateTime: p.lastUpdateTime })),
      radarFlags: this.radarFlags,
    };
  }
}
