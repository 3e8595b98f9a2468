// The playground's classic screen: feeds the legacy UI from the game, the online session, the
// stores and the zone's configuration, and carries out its menus' game actions.
import { useEffect, useMemo, useState } from "react";
import { chatStore } from "../../chat/chatStore";
import { readTextFile } from "../../ipc/shellApi";
import { extractBloEntryChecked } from "../../services/fileAccess";
import { mapViewerStore } from "../../services/mapViewerStore";
import { gameInstallPath } from "../../stores/gameInstallPath";
import { useInventoryStore, usePlaygroundStore } from "../../stores/useGameStores";
import { keyBindingStore } from "../../keys/keyBindingStore";
import { zoneOf } from "../../keys/weaponSlots";
import { pickupCapOf, setPickupCap } from "../../itemStore/pickupCaps";
import { slotKeyName } from "../../hud/ItemGroupWheel";
import { bindWeaponSlotKey } from "../../hud/weaponSlotKey";
import { worldOfHandle, type GameHandle } from "../../play/gameHandle";
import { archivePathIn, loadSkinArt, spriteFrameCanvas } from "../../hud/legacy/legacyArt";
import type { RadarActorDot } from "../../hud/legacy/legacyDraw";
import { LegacyScreen, type LegacyInventoryLine } from "../../hud/legacy/LegacyScreen";
import type { NotepadPlayer } from "../../hud/legacy/legacyNotepad";
import { TILE_PX } from "../../game/terrain";
import { gameBodies } from "./playerSelection";
import { playerRows, spectateRow } from "./playerList";
import type { PlaygroundOnline } from "./onlineSession";
import { RADAR_DOUBLE_CLICK_ZOOM, radarClick, type MapClick } from "./fullMapRegion";

export interface PlaygroundLegacyScreenProps {
  game(): GameHandle | null;
  online: PlaygroundOnline;
  connected(): boolean;
  cfgPath: string | null;
  items(): readonly Record<string, unknown>[];
  level: { width: number; height: number };
  say(text: string): void;
  onMenu(): void;
  /** Radar clicks: warp, camera or move by the full map's rules. */
  onMapClick?(click: MapClick): void;
  spectating?(): boolean;
}

const folderOf = (path: string) => path.replace(/[\\/][^\\/]*$/, "");

export function PlaygroundLegacyScreen(props: PlaygroundLegacyScreenProps) {
  const [cfgText, setCfgText] = useState("");
  const [install, setInstall] = useState("");
  useEffect(() => {
    if (props.cfgPath) void readTextFile(props.cfgPath).then(setCfgText, (err) => console.warn("[LegacyUI] cannot read the zone configuration", err));
    void gameInstallPath().then(setInstall, () => undefined);
  }, [props.cfgPath]);

  const loadArt = useMemo(
    () => (skin: Parameters<typeof loadSkinArt>[0]) => {
      const indexed = [...new Map([...mapViewerStore.getState().zpkIndex.values()].map((e) => [e.bloPath, { name: e.bloPath.split(/[\\/]/).pop() ?? e.bloPath, path: e.bloPath }])).values()];
      const folders = [props.cfgPath ? folderOf(props.cfgPath) : null, install || null, mapViewerStore.getState().bloDirectory || null];
      return loadSkinArt(skin, {
        archivePaths: (archive) => [...new Set([archivePathIn(indexed, null, archive), ...folders.map((f) => f && archivePathIn([], f, archive))].filter((p): p is string => !!p))],
        extract: extractBloEntryChecked,
        frameCanvas: spriteFrameCanvas,
        warn: (text, err) => console.warn(text, err),
      });
    },
    [props.cfgPath, install],
  );

  const itemName = (id: number) => {
    const item = props.items().find((i) => i.id === id);
    return typeof item?.name === "string" ? item.name : `#${id}`;
  };

  return (
    <LegacyScreen
      cfgText={cfgText}
      loadArt={loadArt}
      gauges={() => {
        const hud = props.game()?.getHudData();
        return { energy: hud?.energy ?? 0, maxEnergy: hud?.maxEnergy ?? 0, hp: hud?.hp ?? 0, maxHp: hud?.maxHp ?? 0, unit: hud?.ammo ?? 0, maxUnit: hud?.capacity ?? 0 };
      }}
      radar={() => {
        const game = props.game();
        const world = game ? worldOfHandle(game) : undefined;
        if (!world) return { centre: null, actors: [] };
        const spectating = world.player.spectating || world.config.spectator;
        const actors: RadarActorDot[] = [];
        if (!world.player.spectating && world.player.alive) actors.push({ x: world.player.body.x, y: world.player.body.y, name: "", kind: "self" });
        for (const d of world.dummies.list) {
          if (!d.alive || (!d.losVisible && !spectating)) continue;
          actors.push({ x: d.body.x, y: d.body.y, name: d.name, kind: d.team === "player" ? "friend" : "enemy" });
        }
        return { centre: { x: world.camera.x, y: world.camera.y }, actors };
      }}
      onRadarClick={(button, world, shift) =>
        props.onMapClick?.(radarClick(button, world, shift, props.level, { connected: props.connected(), spectating: props.spectating?.() ?? false }))
      }
      onRadarDoubleClick={() => usePlaygroundStore.getState().setRadarZoom(RADAR_DOUBLE_CLICK_ZOOM)}
      minimap={() => ({ image: usePlaygroundStore.getState().playgroundLvl?.minimapCanvas ?? null, mapW: props.level.width * TILE_PX, mapH: props.level.height * TILE_PX })}
      radarZoom={() => usePlaygroundStore.getState().morvaskHud.panels.radarZoom}
      players={(): NotepadPlayer[] => {
        const session = props.online.session;
        const bodies = gameBodies(props.game());
        return playerRows(bodies, session.roster, session.ownId ?? null).map((row, entry) => {
          const known = row.netId !== null ? session.roster.get(row.netId) : undefined;
          const body = row.index !== null ? bodies[row.index] : null;
          return { name: row.name, team: known?.teamId ?? row.team, bounty: known?.bounty ?? (body as { bounty?: number } | null)?.bounty ?? 0, entry };
        });
      }}
      ownTeam={() => (props.connected() ? (props.online.session.ownTeam?.teamId ?? null) : "player")}
      inventory={(): LegacyInventoryLine[] => {
        const slots = keyBindingStore().getState().weaponSlots;
        return useInventoryStore.getState().inventory.map((e) => ({
          itemId: e.itemId,
          name: itemName(e.itemId),
          quantity: e.quantity,
          isWeapon: slots.some((s) => s.itemId === e.itemId) || props.items().find((i) => i.id === e.itemId)?.itemType === 1,
          slot: slots.find((s) => s.itemId === e.itemId)?.slot ?? null,
          autopickup: pickupCapOf(zoneOf(keyBindingStore().getState().currentZoneKey), e.itemId) ?? null,
        }));
      }}
      weight={() => {
        const hud = props.game()?.getHudData();
        return { carried: hud?.weightCarried ?? 0, normalMax: hud?.weightMax ?? 0 };
      }}
      messages={() => chatStore().getState().messages}
      weaponSlots={() => keyBindingStore().getState().weaponSlots.map((s) => ({ slot: s.slot, key: slotKeyName(s.slot) }))}
      feedback={props.say}
      bindWeaponKey={bindWeaponSlotKey}
      onAction={(action, target) => {
        const game = props.game();
        const inv = useInventoryStore.getState();
        const held = target.itemId !== undefined ? inv.getInventoryQuantity(target.itemId) : 0;
        if (action.startsWith("slot-") && target.itemId !== undefined) {
          const slot = action === "slot-none" ? keyBindingStore().getState().weaponSlots.find((s) => s.itemId === target.itemId)?.slot : Number(action.slice(5));
          if (slot) keyBindingStore().getState().assignWeaponSlot(slot, action === "slot-none" ? null : target.itemId, false);
          return;
        }
        switch (action) {
          case "drop-all":
          case "drop-one":
          case "drop-ten":
            if (target.itemId !== undefined) game?.dropItem(target.itemId, action === "drop-all" ? held : Math.min(held, action === "drop-one" ? 1 : 10));
            return;
          case "sell":
            if (target.itemId !== undefined) inv.sellItem(target.itemId, 1);
            return;
          case "autopickup-set":
          case "autopickup-clear":
            if (target.itemId !== undefined) setPickupCap(zoneOf(keyBindingStore().getState().currentZoneKey), target.itemId, action === "autopickup-set" ? held : undefined);
            return;
          case "info":
            props.say(target.name ?? (target.itemId !== undefined ? `${itemName(target.itemId)}: ${held} held` : ""));
            return;
          case "spectate":
          case "follow": {
            const row = playerRows(gameBodies(game), props.online.session.roster, props.online.session.ownId ?? null).find((r) => r.name === target.name);
            if (row) spectateRow(row, { connected: props.connected, requestSpectate: (id) => props.online.requestSpectate(id), followIndex: (i) => game?.followDummy(i) });
            return;
          }
          default:
            props.say(`${action}: not available in the classic screen yet`);
        }
      }}
      onMenu={props.onMenu}
    />
  );
}
