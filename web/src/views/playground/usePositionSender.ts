// The playground's 16 ms sender of the camera (spectating) or the player's position to the zone
// server, and the link that reports the canvas's shots and item uses to it.
import { useEffect, useMemo, useRef, type MutableRefObject } from "react";
import type { SimLevel } from "../../game/terrain";
import { netController } from "../../net/netController";
import { canvasNetLink } from "../../play/canvasNetLink";
import type { GameHandle } from "../../play/gameHandle";
import type { ZoneAssets } from "../../play/zoneAssets";
import { useInventoryStore } from "../../stores/useGameStores";
import type { PlaygroundOnline } from "./onlineSession";
import { acknowledgedEquipment, carriesExtraCapacity, PositionSender } from "./positionSender";

export interface PositionSending {
  /** Sends the player update at once (before an item use reaches the zone). */
  forceSend: MutableRefObject<() => void>;
  netLink: ReturnType<typeof canvasNetLink>;
  spectatingRef: MutableRefObject<boolean>;
}

export function usePositionSender(
  level: SimLevel | null, online: PlaygroundOnline, isSpectating: boolean,
  gameRef: MutableRefObject<GameHandle | null>, zoneAssetsRef: MutableRefObject<ZoneAssets | null>,
): PositionSending {
  const forceSend = useRef<() => void>(() => {});
  // A shot leaves as the next player update, sent at once.
  const netLink = useMemo(() => canvasNetLink(netController, () => forceSend.current()), []);
  const spectatingRef = useRef(isSpectating);
  spectatingRef.current = isSpectating;
  const spectatingSince = useRef(0);
  useEffect(() => {
    if (isSpectating) spectatingSince.current = performance.now();
  }, [isSpectating]);

  useEffect(() => {
    if (!level) return;
    const sender = new PositionSender();
    // Shots of an earlier level or connection are not reported again.
    const shotsBefore = netLink.shots();
    const send = (forced: boolean) => {
      const hud = gameRef.current?.getHudData();
      if (!hud) return;
      const inventory = useInventoryStore.getState();
      const held = inventory.inventory.filter((e) => e.quantity > 0).map((e) => e.itemId);
      sender.holdOffUntil = online.holdOffUntil;
      const status = online.session.status;
      const shot = netLink.shots() > shotsBefore ? netLink.lastShot() : undefined;
      const action = sender.tick({
        now: performance.now(),
        inZone: netController.state === "in_zone",
        spectating: spectatingRef.current,
        spectatorVehicleBound: status.spectatorVehicle ?? undefined,
        spectatingSince: spectatingSince.current,
        camera: { x: hud.cameraX, y: hud.cameraY },
        followedNetId: online.followedNetId(),
        vehicleConfirmed: status.playConfirmed,
        x: hud.x,
        y: hud.y,
        direction: hud.direction,
        vx: hud.vx,
        vy: hud.vy,
        energy: hud.energy,
        health: hud.hp,
        keys: { forward: hud.forward, backward: hud.backward, strafeLeft: hud.strafeLeft, strafeRight: hud.strafeRight, thrust: hud.forwardThrust > 0 },
        fireHeld: hud.fire || shot !== undefined,
        weapon: shot ?? (hud.weaponItemId > 0 ? { itemId: hud.weaponItemId, lastShotAt: hud.lastShotMs, shotX: hud.lastShotX, shotY: hud.lastShotY } : undefined),
        activeEquip: acknowledgedEquipment(inventory.activeUtilities, online.session.inventoryIds),
        extraCapacity: carriesExtraCapacity(held, zoneAssetsRef.current?.items?.items ?? []),
        forced,
      });
      if (action?.kind === "spectator") {
        void netController.sendSpectatorUpdate(action.x, action.y, action.followed).catch((err) => console.warn("[Net] sendSpectatorUpdate failed:", err));
      } else if (action?.kind === "player") {
        void netController.sendPlayerUpdate(action.update).catch((err) => console.warn("[Net] sendPlayerUpdate failed:", err));
      }
    };
    const timer = setInterval(() => send(false), 16);
    forceSend.current = () => send(true);
    return () => {
      clearInterval(timer);
      forceSend.current = () => {};
    };
  }, [level, online, netLink]);

  return { forceSend, netLink, spectatingRef };
}
