// A bot's client of the zone protocol: the game packets it sends and the server packets it
// turns into events, the login sequence with its watchdog, and the asset check that must
// finish before the bot may join an arena. The connection layer is ZoneLink.
import { defaultAssetCache, type AssetCache } from "./botAssetCache";
import { AssetCheck } from "./botAssetCheck";
import * as build from "./botPackets";
import { parseServerPacket } from "./botParsers";
import { TAG, ZoneLink, type BrowserClientDeps } from "./zoneLink";

export { NATIVE_UDP_PROXY } from "./nativeUdp";
export type { BotEvent } from "./zoneLink";

const READY_RESEND_MS = 3000;
const READY_SENDS_MAX = 3;
const STALE_FAILURE_GIVE_UP_MS = 6000;
const READY_GIVE_UP_MS = 30000;
const UPDATE_GAP_CAP_MS = 1000;

export interface BrowserClientOptions extends Partial<BrowserClientDeps> {
  assetCache?: AssetCache;
}

function loginMessage(payload: Uint8Array): string {
  if (payload.length <= 27) return "";
  const rest = payload.subarray(27);
  const end = rest.indexOf(0);
  return new TextDecoder().decode(end < 0 ? rest : rest.subarray(0, end));
}

export class BrowserClient extends ZoneLink {
  loginOkAt = 0;
  readySends = 0;
  readyAnswered = false;
  staleLoginPending: { at: number; msg: string } | null = null;
  staleLoginCount = 0;
  loginBatchNames = new Set<string>();
  arenaSwitchPending = false;
  lastUpdateSentMs: number | null = null;
  private teamUpdatesDumped = 0;
  readonly assets: AssetCheck;

  constructor(options: BrowserClientOptions = {}) {
    super(options);
    this.assets = new AssetCheck(this, options.assetCache ?? defaultAssetCache());
  }

  get assetCrc(): number {
    return this.assets.assetChecksum;
  }

  protected resetGameState(): void {
    this.loginOkAt = 0;
    this.readySends = 0;
    this.readyAnswered = false;
    this.staleLoginPending = null;
    this.staleLoginCount = 0;
    this.loginBatchNames = new Set();
    this.arenaSwitchPending = false;
    this.lastUpdateSentMs = null;
    this.teamUpdatesDumped = 0;
    this.assets.reset();
  }

  protected tickGame(): void {
    this.loginWatchdog();
    if (this.state === 0) return;
    this.skipStaleGaps();
    this.assets.tick();
  }

  protected handleGamePacket(type: number, payload: Uint8Array): void {
    switch (type) {
      case 1:
        return this.onLoginReply(payload);
      case 4:
        this.setState(4);
        this.arenaSwitchPending = false;
        this.emit({ type: "ArenaEntered" });
        return;
      case 7:
        return this.onReadyAnswered("SC_PatchInfo");
      case 32:
        return this.assets.onUpdateInfo(payload);
      case 38:
        return this.assets.onFile(payload);
      case 39:
        this.onReadyAnswered("SC_AssetInfo");
        return this.assets.onInfo(payload);
    }
    if (type === 40 && this.teamUpdatesDumped < 3) {
      this.teamUpdatesDumped++;
      console.debug(TAG, "team update", [...payload].map((b) => b.toString(16).padStart(2, "0")).join(" "));
    }
    const events = parseServerPacket(type, payload);
    if (events === null) {
      this.emit({ type: "RawPacket", is_system: false, type_id: type, size: payload.length + 1 });
      return;
    }
    for (const event of events) this.emit(event);
  }

  private onLoginReply(payload: Uint8Array): void {
    if (payload.length < 1) return;
    const code = payload[0];
    const message = loginMessage(payload) || `Result: ${code}`;
    if (code === 0) {
      console.log(TAG, "SC_Login result=0 OK — sending CS_Ready");
      this.setState(3);
      this.loginOkAt = this.deps.now();
      this.readySends = 1;
      this.readyAnswered = false;
      this.staleLoginPending = null;
      this.loginBatchNames = new Set();
      this.sendReliable(build.buildReady());
      this.emit({ type: "LoginResult", success: true, message });
      return;
    }
    if (this.state === 3 || this.state === 4) {
      if (this.staleLoginCount++ === 0) console.warn(TAG, `Suppressing stale SC_Login: ${message}`);
      if (this.state === 3 && !this.readyAnswered && !this.staleLoginPending) {
        this.staleLoginPending = { at: this.deps.now(), msg: message };
      }
      return;
    }
    this.emit({ type: "LoginResult", success: false, message });
  }

  private onReadyAnswered(packet: string): void {
    this.readyAnswered = true;
    const stale = this.staleLoginPending;
    if (!stale) return;
    this.staleLoginPending = null;
    const late = Math.round(this.deps.now() - stale.at);
    console.warn(TAG, `${packet} arrived ${late}ms after the post-success SC_Login failure — it WAS stale (${stale.msg})`);
  }

  private loginWatchdog(): void {
    if (this.state !== 3 || this.readyAnswered) return;
    const now = this.deps.now();
    const t = now - this.loginOkAt;
    while (this.readySends < READY_SENDS_MAX && t >= READY_RESEND_MS * this.readySends) {
      this.readySends++;
      console.warn(TAG, `no SC_PatchInfo/SC_AssetInfo ${Math.round(t)}ms after login ok — resending CS_Ready (send #${this.readySends})`);
      this.sendReliable(build.buildReady());
    }
    const stale = this.staleLoginPending;
    if (stale && now - stale.at >= STALE_FAILURE_GIVE_UP_MS) {
      this.giveUpLogin(stale.msg, `Login rejected by the zone after it first said OK: ${stale.msg} — the server dropped this session`);
    } else if (t >= READY_GIVE_UP_MS) {
      const text = `Zone never answered CS_Ready (asset list) after login — ${this.readySends} attempts over 30s`;
      this.giveUpLogin(text, text);
    }
  }

  private giveUpLogin(message: string, reason: string): void {
    this.emit({ type: "LoginResult", success: false, message });
    this.disconnect();
    this.emit({ type: "Disconnected", reason });
  }

  // Client packets -----------------------------------------------------------------------

  login(alias: string, ticket = ""): void {
    this.sendReliable(build.buildLogin(alias, ticket, this.deps.random), 0, true);
  }
  joinArena(name = ""): void {
    this.arenaSwitchPending = true;
    this.sendReliable(build.buildJoinArena(name, this.assets.assetChecksum));
  }
  acceptOptionalUpdates(names: string[]): void {
    this.assets.acceptOptionalUpdates(names);
  }
  sendSetBanner(bytes: Uint8Array): void {
    this.sendReliable(build.buildSetBanner(bytes));
  }
  sendShop(itemId: number, quantity: number): void {
    this.sendReliable(build.buildShop(itemId, quantity));
  }
  sendExplosion(x: number, y: number, z: number, itemId: number): void {
    this.sendReliable(build.buildExplosion(x, y, z, itemId));
  }
  sendShopSkill(skillId: number): void {
    this.sendReliable(build.buildShopSkill(skillId));
  }
  sendPlayerSwitch(open: boolean, switchId: number): void {
    this.sendReliable(build.buildPlayerSwitch(open, switchId));
  }
  sendPlayerFlag(pickUp: boolean, flagId: number, flag2: boolean | number): void {
    this.sendReliable(build.buildPlayerFlag(pickUp, flagId, flag2));
  }
  sendPlayerJoin(playerId: number): void {
    this.sendReliable(build.buildPlayerJoin(playerId));
  }
  sendStartUpdate(name: string): void {
    this.sendReliable(build.buildStartUpdate(name));
  }
  sendPlayerProduce(vehicleId: number, index: number): void {
    this.sendReliable(build.buildPlayerProduce(vehicleId, index));
  }
  sendPlayerPickup(dropId: number, quantity: number): void {
    this.sendReliable(build.buildPlayerPickup(dropId, quantity));
  }
  sendPlayerUseItem(itemId: number, x: number, y: number, direction: number, target = 0): void {
    this.sendReliable(build.buildPlayerUseItem(itemId, x, y, direction, target));
  }
  sendVehiclePickup(id: number): void {
    this.sendReliable(build.buildVehiclePickup(id));
  }
  sendChartRequest(kind: number, options = ""): void {
    this.sendReliable(build.buildChartRequest(kind, options));
  }
  sendBannerTo(playerId: number, bytes: Uint8Array): void {
    this.sendReliable(build.buildBannerTo(playerId, bytes));
  }
  sendDamageEvent(a: number, b: number, c: number, d: number): void {
    this.sendReliable(build.buildDamageEvent(a, b, c, d));
  }
  sendFrames(n: number): void {
    this.sendReliable(build.buildFrames(n));
  }
  sendPlayerDrop(itemId: number, quantity: number, x: number, y: number): void {
    this.sendReliable(build.buildPlayerDrop(itemId, quantity, x, y));
  }
  sendChat(chatType: number, message: string, recipient = "", bong = 0): void {
    this.sendReliable(build.buildChat(chatType, message, recipient, bong));
  }
  sendBallPickup(ballId: number): void {
    this.sendReliable(build.buildBallPickup(ballId, Math.trunc(this.elapsedMs)));
  }
  sendBallDrop(drop: build.BallDropRecord): void {
    this.sendReliable(build.buildBallDrop(drop, Math.trunc(this.elapsedMs)));
  }
  sendRequestUpdate(names: string[]): void {
    this.sendReliable(build.buildRequestUpdate(names));
  }
  sendEnvironment(bytes: Uint8Array): void {
    this.sendReliable(build.buildEnvironment(bytes));
  }
  sendItemExpired(id: number): void {
    this.sendReliable(build.buildItemExpired(id));
  }
  sendPlayerDeath(killType: number, killer: number, vehicleId: number, x: number, y: number): void {
    this.sendReliable(build.buildPlayerDeath(killType, killer, vehicleId, x, y));
  }
  sendPlayerPortal(portalId: number): void {
    this.sendReliable(build.buildPlayerPortal(portalId));
  }
  sendAllowSpectator(allow: boolean, value = 0): void {
    this.sendReliable(build.buildAllowSpectator(allow, value));
  }
  sendRequestSpectator(playerId: number): void {
    this.sendReliable(build.buildRequestSpectator(playerId));
  }

  /** Unreliable; only in the arena and while no arena switch is pending. */
  sendPlayerUpdate(state: build.PlayerUpdateState): void {
    if (this.state !== 4 || this.arenaSwitchPending) return;
    const now = this.deps.now();
    if (this.lastUpdateSentMs !== null) {
      const gap = Math.min(now - this.lastUpdateSentMs, UPDATE_GAP_CAP_MS);
      this.updGapLast = gap;
      this.updGapAvg = this.updGapAvg === null ? gap : 0.875 * this.updGapAvg + 0.125 * gap;
    }
    this.lastUpdateSentMs = now;
    this.sendPacket(build.buildPlayerUpdate(state, this.serverAdjustedTickMs));
  }

  sendSpectatorUpdate(x: number, y: number, watchedPlayer: number): void {
    if (this.state !== 4 || this.arenaSwitchPending) return;
    this.sendPacket(build.buildSpectatorUpdate(x, y, watchedPlayer, this.serverAdjustedTickMs));
  }
}
