// What a bot body needs of its protocol client; BrowserClient has all of it, and tests hand in
// a recorder.
import type { PlayerUpdateState } from "../net/botPackets";
import type { BotEvent } from "../net/zoneLink";

/** What the body needs of its protocol client (BrowserClient has all of it). */
export interface BodyClient {
  connect(proxyUrl: string, serverAddr: string, bindAddr?: string | null): void;
  disconnect(): void;
  on(listener: (e: BotEvent) => void): () => void;
  login(alias: string, ticket?: string): void;
  joinArena(name?: string): void;
  sendAllowSpectator(allow: boolean, value?: number): void;
  sendPlayerJoin(playerId: number): void;
  sendShopSkill(skillId: number): void;
  sendShop(itemId: number, quantity: number): void;
  sendPlayerDrop(itemId: number, quantity: number, x: number, y: number): void;
  sendPlayerPortal(portalId: number): void;
  sendPlayerUseItem(itemId: number, x: number, y: number, direction: number, target?: number): void;
  sendPlayerPickup(dropId: number, quantity: number): void;
  sendExplosion(x: number, y: number, z: number, itemId: number): void;
  sendPlayerUpdate(state: PlayerUpdateState): void;
  sendSpectatorUpdate(x: number, y: number, watchedPlayer: number): void;
  sendPlayerDeath(killType: number, killer: number, vehicleId: number, x: number, y: number): void;
  sendPlayerSwitch(open: boolean, switchId: number): void;
  sendPlayerFlag(pickUp: boolean, flagId: number, flag2: boolean | number): void;
  sendChat(chatType: number, message: string, recipient?: string, bong?: number): void;
  pendingReliableCount(): number;
  pingMs(): { last: number; avg: number };
}

