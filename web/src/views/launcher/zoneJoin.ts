// Entering a zone from the launcher: access and permission checks, the automatic account
// login, the double-join guard, arena confirmation, the one-login-per-10-s throttle with its
// automatic retry, the hand-over to the network controller, and the status line that follows
// the controller's events.
import type { AccessResult, ZoneMode, ZonePermission } from "../../account/hosted";
import { errorText } from "../../lib/errorText";
import type { NetEvent } from "../../net/clientEvents";
import type { NetState } from "../../net/netController";
import { readStored, writeStored } from "../../stores/persisted";
import { isLocalAddress, type LauncherZone } from "./zoneList";

export const JOIN_GUARD_MS = 2500;
export const ARENA_CONFIRM_MS = 5000;
export const LOGIN_SPACING_MS = 10000;
export const RETRY_SLACK_MS = 250;
export const AUTO_LOGIN_PAUSE_MS = 4000;
export const WARM_UP_RETRY_MS = 2500;

export interface JoinDeps {
  controller: { readonly state: NetState; switchArena(addr: string, alias: string, arena: string, ticket: string): Promise<void> };
  /** Monotonic milliseconds. */
  monotonic(): number;
  /** Milliseconds since the epoch. */
  wallClock(): number;
  sleep(ms: number): Promise<void>;
  checkAlpha(name: string): Promise<AccessResult>;
  permission(account: string, cfgName: string): Promise<ZonePermission>;
  /** The launcher's ticket, else the auth store's; "" when none. */
  ticket(): string;
  /** Logs in with the typed password or stored digest when possible; true on success. */
  autoLogin(): Promise<boolean | null>;
  setMorvaskPath(): Promise<void>;
  startSession(account: string, alias: string): Promise<void>;
  onEnterZone(cfgPath: string, mode?: ZoneMode): void;
}

export interface JoinRequest {
  zone: LauncherZone;
  alias: string;
  account: string;
  typedArena: string;
  namedArenas: string[];
}

export interface DownloadProgress {
  currentFile: string;
  filesDone: number;
  filesTotal: number;
  files: string[];
  /** Monotonic milliseconds of the first progress of this download. */
  startedAt: number;
  bytesDone: number;
  bytesTotal: number;
  currentFileBytesDone: number;
  currentFileBytesTotal: number;
}

export interface JoinView {
  status: string;
  netState: "disconnected" | "connected" | "in_zone";
  connectingAddr: string | null;
  throttleDeadline: number;
  download: DownloadProgress | null;
}

export function isThrottleReason(reason: string): boolean {
  return /currently in use/i.test(reason) || /already.*(logged|in use)/i.test(reason) || /wait 10 seconds/i.test(reason);
}

function cfgByAddr(): Record<string, string> {
  const stored = readStored("zoneCfgByAddr");
  return stored && typeof stored === "object" && !Array.isArray(stored) ? (stored as Record<string, string>) : {};
}

function readLastLogin(): number {
  try {
    const n = Number(localStorage.getItem("zpk_last_login_at"));
    return Number.isFinite(n) ? n : 0;
  } catch {
    return 0;
  }
}

function writeKey(key: string, value: string): void {
  try {
    localStorage.setItem(key, value);
  } catch {
    // ignored
  }
}

export function zoneCfgPath(zone: LauncherZone): string {
  return zone.cfgFile || cfgByAddr()[zone.address] || "";
}

export class ZoneJoiner {
  view: JoinView = { status: "", netState: "disconnected", connectingAddr: null, throttleDeadline: 0, download: null };
  private lastJoinAt = -Infinity;
  private confirm: { name: string; at: number } | null = null;
  private warmedUp = new Set<string>();
  private lastRequest: JoinRequest | null = null;
  private listeners = new Set<() => void>();
  private disposed = false;

  constructor(private deps: JoinDeps) {}

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  dispose(): void {
    this.disposed = true;
    this.listeners.clear();
  }

  private update(change: Partial<JoinView>): void {
    this.view = { ...this.view, ...change };
    this.listeners.forEach((l) => l());
  }

  /** Enter on a zone with an address. Resolves when this attempt stopped or was handed over. */
  async join(request: JoinRequest): Promise<void> {
    // The guard is taken before the first awaited step, so a second Enter meanwhile is refused.
    const now = this.deps.monotonic();
    if (now - this.lastJoinAt < JOIN_GUARD_MS) {
      this.update({ status: "Join already in flight…" });
      return;
    }
    const previousJoinAt = this.lastJoinAt;
    this.lastJoinAt = now;
    const released = await this.run(request);
    if (released) this.lastJoinAt = previousJoinAt;
  }

  /** The steps; true when the attempt stopped before connecting (the guard is given back). */
  private async run(request: JoinRequest): Promise<boolean> {
    const { zone, alias, account } = request;
    const local = isLocalAddress(zone.address);
    const cfgPath = zoneCfgPath(zone);
    if (!local && !cfgPath) {
      this.update({ status: "Checking access..." });
      const access = await this.deps.checkAlpha(account || alias);
      if (!access.allowed) {
        this.update({ status: access.reason || "Access denied." });
        return true;
      }
    }
    const cfgName = cfgPath.split(/[\\/]/).pop()!.toLowerCase();

    let mode: ZoneMode = "all";
    if (local) {
      console.log("[ZoneLauncher] Local connection — bypassing zone permissions");
    } else {
      this.update({ status: "Checking zone permissions..." });
      mode = "spectator";
      if (cfgName) {
        const permission = await this.deps.permission(account || alias, cfgName);
        mode = permission.mode;
        if (mode === "disabled") {
          this.update({ status: permission.reason || "This zone is currently restricted." });
          return true;
        }
      }
      if (mode === "spectator") this.update({ status: "Zone is spectator-only. Entering as spectator..." });
    }

    if (!local && !cfgPath && !this.deps.ticket()) {
      const loggedIn = await this.deps.autoLogin();
      if (loggedIn === true) await this.deps.sleep(AUTO_LOGIN_PAUSE_MS);
      else if (loggedIn === false) console.log("[ZoneLauncher] No account credentials, connecting without ticket (standalone mode ok)");
    }

    const typed = request.typedArena.trim();
    const inZone = this.deps.controller.state === "in_zone";
    if (typed && inZone && request.namedArenas.length > 0 && !request.namedArenas.some((a) => a.toLowerCase() === typed.toLowerCase())) {
      const now = this.deps.monotonic();
      if (!(this.confirm && this.confirm.name.toLowerCase() === typed.toLowerCase() && now - this.confirm.at < ARENA_CONFIRM_MS)) {
        this.confirm = { name: typed, at: now };
        this.update({ status: `Arena "${typed}" doesn't exist — press Enter again to create it` });
        return true;
      }
    }
    this.confirm = null;

    if (!inZone) {
      const wall = this.deps.wallClock();
      if (wall < this.view.throttleDeadline) {
        this.update({ status: `Login throttled — wait ${Math.ceil((this.view.throttleDeadline - wall) / 1000)}s` });
        return true;
      }
      const last = readLastLogin();
      if (wall - last < LOGIN_SPACING_MS) {
        const deadline = last + LOGIN_SPACING_MS;
        const left = deadline - wall;
        this.update({ throttleDeadline: deadline, status: `Zone allows one login per 10s per IP — retrying in ${Math.ceil(left / 1000)}s` });
        await this.deps.sleep(left + RETRY_SLACK_MS);
        if (this.disposed) return true;
        return this.run(request);
      }
      writeKey("zpk_last_login_at", String(wall));
    }

    writeKey("pendingZoneMode", mode);
    if (this.lastRequest?.zone.address !== zone.address) this.warmedUp.delete(zone.address);
    this.lastRequest = request;
    writeKey("zpk_last_zone", zone.name);
    this.update({ connectingAddr: zone.address, status: "Connecting..." });

    try {
      await this.deps.setMorvaskPath();
    } catch (err) {
      console.warn("[ZoneLauncher] Could not set the install path:", errorText(err));
    }

    const arena = typed || request.namedArenas[0] || "Arena 1";
    const arenas = readStored("zpk_arena_by_zone");
    const byZone = arenas && typeof arenas === "object" && !Array.isArray(arenas) ? { ...(arenas as Record<string, string>) } : {};
    if (typed) byZone[zone.name] = typed;
    else delete byZone[zone.name];
    writeStored("zpk_arena_by_zone", byZone);

    try {
      await this.deps.controller.switchArena(zone.address, alias, arena, this.deps.ticket());
      this.deps.startSession(account || alias, alias).catch(() => undefined);
    } catch (err) {
      console.warn("[ZoneLauncher] Connect failed, loading zone locally:", errorText(err));
      this.update({ status: `Connect error: ${errorText(err)}`, connectingAddr: null });
      if (cfgPath) this.deps.onEnterZone(cfgPath, mode);
    }
    return false;
  }

  cancelDownload(): void {
    this.update({ download: null, connectingAddr: null, status: "Download cancelled" });
  }

  /** Follows the controller's events while the launcher is shown. */
  handleEvent(event: NetEvent): void {
    switch (event.type) {
      case "Connected":
        this.update({ netState: "connected", status: "Connected — logging in..." });
        break;
      case "Disconnected": {
        const reason = (event as { reason: string }).reason;
        const change: Partial<JoinView> = { netState: "disconnected", status: `Disconnected: ${reason}`, connectingAddr: null, download: null };
        if (isThrottleReason(reason)) change.throttleDeadline = this.deps.wallClock() + LOGIN_SPACING_MS;
        const request = this.lastRequest;
        this.update(change);
        if (/timed out/i.test(reason) && request && isLocalAddress(request.zone.address) && !this.warmedUp.has(request.zone.address)) {
          this.warmedUp.add(request.zone.address);
          this.update({ status: "Zone was still warming up — retrying in a moment..." });
          void this.deps.sleep(WARM_UP_RETRY_MS).then(() => {
            if (this.disposed) return;
            this.lastJoinAt = -Infinity;
            return this.join(request);
          });
        }
        break;
      }
      case "LoginResult": {
        const e = event as { success: boolean; message: string };
        if (e.success) {
          this.update({ status: "Logged in — loading assets..." });
        } else {
          const change: Partial<JoinView> = { status: `Login failed: ${e.message}`, connectingAddr: null, download: null };
          if (isThrottleReason(e.message)) change.throttleDeadline = this.deps.wallClock() + LOGIN_SPACING_MS;
          this.update(change);
        }
        break;
      }
      case "DownloadProgress": {
        const e = event as { current_file: string; files_done: number; files_total: number; files: string[] } & Record<string, unknown>;
        const num = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? v : 0);
        this.update({
          download: {
            currentFile: e.current_file,
            filesDone: e.files_done,
            filesTotal: e.files_total,
            files: e.files ?? [],
            startedAt: this.view.download?.startedAt ?? this.deps.monotonic(),
            bytesDone: num(e.bytes_done),
            bytesTotal: num(e.bytes_total),
            currentFileBytesDone: num(e.current_file_bytes_done),
            currentFileBytesTotal: num(e.current_file_bytes_total),
          },
          status: `Downloading: ${e.current_file} (${e.files_done}/${e.files_total})`,
        });
        break;
      }
      case "AssetReady":
        this.update({ status: "Joining arena..." });
        void this.deps.sleep(600).then(() => !this.disposed && this.update({ download: null }));
        break;
      case "ArenaEntered":
        this.warmedUp.clear();
        this.update({ netState: "in_zone", status: "In zone (multiplayer)", connectingAddr: null, download: null });
        break;
      default:
        break;
    }
  }
}

/** Text of the Enter button. */
export function enterButtonText(view: JoinView, wallNow: number): string {
  const left = Math.ceil((view.throttleDeadline - wallNow) / 1000);
  if (left > 0) return `Retry in ${left}s`;
  if (view.connectingAddr) return "Connecting…";
  return "Enter Zone";
}

export interface DownloadSummary {
  fileSizeKb: number;
  fileDoneKb: number;
  /** Filled segments of 20 for the current file. */
  fileSegments: number;
  batchSizeKb: number;
  batchDoneKb: number;
  speedKbs: number;
  minutesLeft: number;
  secondsLeft: number;
  files: { name: string; mark: "✓" | "▶" | "•" }[];
}

export function downloadSummary(p: DownloadProgress, now: number): DownloadSummary {
  const kb = (bytes: number) => Math.round(bytes / 1024);
  const fileFraction = p.currentFileBytesTotal > 0 ? Math.min(1, p.currentFileBytesDone / p.currentFileBytesTotal) : 0;
  const fraction =
    p.bytesTotal > 0 ? Math.min(1, p.bytesDone / p.bytesTotal) : p.filesTotal > 0 ? Math.min(1, p.filesDone / p.filesTotal) : 0;
  const elapsed = Math.max(0, now - p.startedAt);
  const left = fraction > 0 ? (elapsed / fraction) * (1 - fraction) : 0;
  const whole = Math.round(left / 1000);
  const current = p.currentFile.toLowerCase();
  return {
    fileSizeKb: kb(p.currentFileBytesTotal),
    fileDoneKb: kb(p.currentFileBytesDone),
    fileSegments: Math.round(fileFraction * 20),
    batchSizeKb: kb(p.bytesTotal),
    batchDoneKb: kb(p.bytesDone),
    speedKbs: elapsed > 0 ? Math.round(p.bytesDone / 1024 / (elapsed / 1000)) : 0,
    minutesLeft: Math.floor(whole / 60),
    secondsLeft: whole % 60,
    files: p.files.map((name, i) => ({
      name,
      mark: i < p.filesDone ? "✓" : name.toLowerCase() === current ? "▶" : "•",
    })),
  };
}
