// Mounts a connected game canvas for a browser fight between two pages through a zone: the canvas
// on the generated level, a client session over the page's network controller acting on it, and
// the position sender carrying the local player's position and shots to the zone (see
// `window.__mountFightTest`).
import { createRef } from "react";
import { createRoot } from "react-dom/client";
import { ClientSession } from "../net/clientSession";
import { netController } from "../net/netController";
import type { CanvasOps, ChatLine } from "../net/sessionModel";
import { PositionSender } from "../views/playground/positionSender";
import { canvasNetLink } from "../play/canvasNetLink";
import { GameCanvas } from "../views/game/GameCanvas";
import type { GameHandle } from "../play/gameHandle";
import { ALIAS_KEY } from "../play/snapshots";
import { generatedLevel } from "./gameCanvasMount";
import { arrowVehicleSprite } from "../play/arrowSprite";

export interface FightSetup {
  alias: string;
  spawn: { x: number; y: number };
  vehicle: Record<string, unknown>;
  items: Record<string, unknown>[];
  itemId: number;
}

export interface FightTest {
  handle: GameHandle;
  join(addr: string, arena: string): Promise<void>;
  state(): string;
  /** Holds fire until one shot leaves (a request within the weapon's delay waits for it). */
  fire(): void;
  hud(): { x: number; y: number; hp: number; direction: number };
  shots(): number;
  killFeed(): string[];
  remotes(): { name: string; alive: boolean; x: number; y: number }[];
  chatLines(): ChatLine[];
  disconnect(): Promise<void>;
}

const STILL = { forward: false, backward: false, strafeLeft: false, strafeRight: false, thrust: false };

const withoutSpectatorSwitch = (handle: GameHandle): Partial<CanvasOps> =>
  new Proxy(handle as unknown as Partial<CanvasOps>, { get: (target, key) => (key === "enterSpectatorMode" ? undefined : Reflect.get(target, key)) });

export function mountFightTest(host: HTMLElement, setup: FightSetup): Promise<FightTest> {
  localStorage.setItem(ALIAS_KEY, setup.alias);
  const ref = createRef<GameHandle>();
  const root = createRoot(host);
  const lines: ChatLine[] = [];
  const sender = new PositionSender(() => {});
  let releaseOnShot = false;
  const link = canvasNetLink(netController, () => {
    if (releaseOnShot) {
      releaseOnShot = false;
      ref.current?.setFireHeld(false);
    }
    send();
  });
  const send = () => {
    const lastShot = link.lastShot();
    const hud = ref.current?.getHudData();
    if (!hud || !(hud.hp > 0)) return;
    const action = sender.tick({
      now: performance.now(), inZone: netController.state === "in_zone", spectating: false, spectatingSince: 0, followedNetId: -1,
      vehicleConfirmed: true, x: hud.x, y: hud.y, direction: hud.direction, vx: hud.vx, vy: hud.vy, energy: hud.energy ?? 0,
      health: hud.hp, keys: STILL, fireHeld: lastShot !== undefined, weapon: lastShot, activeEquip: [],
    });
    if (action?.kind === "player") void netController.sendPlayerUpdate(action.update).catch((err) => console.warn("[Net] sendPlayerUpdate failed:", err));
  };
  const session = new ClientSession({
    now: () => performance.now(),
    ownAlias: () => setup.alias,
    zoneTeams: () => [],
    // The handle offers more than the session calls; the session checks each operation before use.
    // The stand-in seats both players in play at their arena entry, and this page has no spectator
    // view to leave, so the session's switch to spectator mode at arena entry is not passed on.
    canvas: () => (ref.current ? withoutSpectatorSwitch(ref.current) : null),
    chat: (line) => void lines.push(line),
    ignoreList: () => [],
    zoneTransitionEndedAt: () => 0,
    requestFrame: (callback) => void requestAnimationFrame(() => callback()),
    publish: () => {},
    setTimeout: (callback, ms) => void setTimeout(callback, ms),
    zoneAddress: () => netController.address,
  });
  let stop = () => {};
  let timer = 0;
  return new Promise((resolve) => {
    const onReady = () =>
      resolve({
        handle: ref.current!,
        join: async (addr, arena) => {
          stop = netController.on((event) => session.handle(event));
          timer = window.setInterval(send, 16);
          await netController.connectAndJoin(addr, setup.alias, arena);
        },
        state: () => netController.state,
        fire: () => {
          releaseOnShot = true;
          ref.current!.setFireHeld(true);
        },
        hud: () => {
          const h = ref.current!.getHudData();
          return { x: h.x, y: h.y, hp: h.hp, direction: h.direction };
        },
        shots: () => link.shots(),
        killFeed: () => ref.current!.getKillFeed().map((e) => e.line),
        remotes: () =>
          ref.current!.getDummyPositions().map((d, i) => ({ name: ref.current!.getDummyInfo(i)?.name ?? "", alive: d.alive, x: d.x, y: d.y })),
        chatLines: () => lines.map((line) => ({ ...line })),
        disconnect: async () => {
          window.clearInterval(timer);
          await netController.disconnect();
          stop();
        },
      });
    root.render(
      <GameCanvas
        ref={ref}
        level={generatedLevel()}
        vehicle={setup.vehicle}
        vehicleTexture={arrowVehicleSprite()}
        allItems={setup.items}
        item={setup.itemId}
        playgroundMode
        netConnected
        spawn={setup.spawn}
        onShotFired={link.onShotFired}
        onNetUseItem={link.onNetUseItem}
        onNetExplosion={link.onNetExplosion}
        onReady={onReady}
      />,
    );
  });
}
