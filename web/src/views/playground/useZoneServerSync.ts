// What passes between the playground's canvas and the zone server besides positions: doors,
// switches, portals, joins, pickups and drops go out; the flag table and the crowned players
// come in (every 50 ms, the crowns when they change).
import { useEffect, useMemo, type MutableRefObject } from "react";
import { netController } from "../../net/netController";
import type { GameHandle } from "../../play/gameHandle";
import type { PlaygroundCanvasLink } from "./canvasHandlers";
import type { PlaygroundOnline } from "./onlineSession";

export function useZoneServerSync(canvasLink: PlaygroundCanvasLink, online: PlaygroundOnline, gameRef: MutableRefObject<GameHandle | null>) {
  // Doors, switches and portals tell the zone server when connected.
  const mapObjectNet = useMemo(() => {
    const online = () => netController.state === "in_zone";
    const warn = (what: string) => (err: unknown) => console.warn(`[Net] ${what} failed:`, err);
    return {
      sendPlayerPortal: (id: number) => void (online() && netController.sendPlayerPortal(id).catch(warn("sendPlayerPortal"))),
      sendPlayerSwitch: (open: boolean, id: number) => void (online() && netController.sendPlayerSwitch(open, id).catch(warn("sendPlayerSwitch"))),
      sendPlayerJoin: (vehicle: number) => void (online() && netController.sendPlayerJoin(vehicle).catch(warn("CS_PlayerJoin"))),
      sendPlayerPickup: (drop: number, quantity: number) => void (online() && netController.sendPlayerPickup(drop, quantity).catch(warn("sendPlayerPickup"))),
      sendPlayerProduce: (vehicle: number, index: number) => void (online() && netController.sendPlayerProduce(vehicle, index).catch(warn("sendPlayerProduce"))),
      sendPlayerDrop: (item: number, quantity: number, x: number, y: number) =>
        void (online() && netController.sendPlayerDrop(item, quantity, x, y).catch(warn("sendPlayerDrop"))),
      log: (m: string) => console.warn(m),
      ...canvasLink.callbacks(),
    };
  }, [canvasLink]);

  useEffect(() => {
    let crowns = -1;
    const timer = setInterval(() => {
      if (netController.state !== "in_zone") return;
      const session = online.session;
      if (session.flagsKnown) gameRef.current?.setNetFlags(session.flags.values(), session.ownId ?? -1);
      if (session.crownVersion !== crowns && gameRef.current) {
        crowns = session.crownVersion;
        gameRef.current.setCrownedPlayers(session.crowns, session.crowns.size > 0);
      }
    }, 50);
    return () => clearInterval(timer);
  }, [online, gameRef]);

  return mapObjectNet;
}
