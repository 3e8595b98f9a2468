// A protocol client stand-in for bot body tests: it records every call and lets the test
// deliver server events.
import type { BotEvent } from "../../net/zoneLink";
import type { BodyClient } from "../botBody";

export type ClientCall = [string, ...unknown[]];

export function fakeClient() {
  const calls: ClientCall[] = [];
  let listeners: ((e: BotEvent) => void)[] = [];
  let pending = 0;
  const record =
    (name: string) =>
    (...args: unknown[]) => {
      calls.push([name, ...args]);
    };
  const client: BodyClient = {
    connect: record("connect"),
    disconnect: record("disconnect"),
    on: (listener) => {
      listeners.push(listener);
      return () => {
        listeners = listeners.filter((l) => l !== listener);
      };
    },
    login: record("login"),
    joinArena: record("joinArena"),
    sendAllowSpectator: record("allowSpectator"),
    sendPlayerJoin: record("playerJoin"),
    sendShopSkill: record("shopSkill"),
    sendShop: record("shop"),
    sendPlayerDrop: record("drop"),
    sendPlayerPortal: record("portal"),
    sendPlayerUseItem: record("useItem"),
    sendPlayerPickup: record("pickup"),
    sendExplosion: record("explosion"),
    sendPlayerUpdate: record("update"),
    sendSpectatorUpdate: record("spectatorUpdate"),
    sendPlayerDeath: record("death"),
    sendChat: record("chat"),
    sendPlayerSwitch: record("switch"),
    sendPlayerFlag: record("flag"),
    pendingReliableCount: () => pending,
    pingMs: () => ({ last: 0, avg: 0 }),
  };
  return {
    client,
    calls,
    deliver: (...events: BotEvent[]) => {
      for (const e of events) for (const l of [...listeners]) l(e);
    },
    named: (name: string) => calls.filter((c) => c[0] === name),
    setPending: (n: number) => (pending = n),
    clear: () => (calls.length = 0),
  };
}
