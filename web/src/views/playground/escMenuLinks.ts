// What the ESC menu's banner and uniform editors reach in the playground: the ticked player, the
// banner send, the local uniform in the map editor's store and the own team's zone colours.
import { netController } from "../../net/netController";
import type { GameHandle } from "../../play/gameHandle";
import { useMapEditorStore } from "../../mapEditor/mapEditorStore";
import type { EscMenuProps } from "../../hud/menu/EscMenu";
import type { TeamColors } from "../../formats/zoneCfg";
import type { PlaygroundOnline } from "./onlineSession";
import { gameBodies, selectedPlayerOf } from "./playerSelection";
import type { MenuGameLinks } from "../../hud/menu/menuLinks";
import type { ScoreboardBody } from "../../hud/menu/scoreboard";
import { spreadWaypoints } from "../../hud/menu/gamePageRules";
import { isWalkable, type SimLevel } from "../../game/terrain";
import { ItemType } from "../../formats/itm";
import { useInventoryStore } from "../../stores/useGameStores";

const pack = (c: { r: number; g: number; b: number }) => ((c.r & 255) << 16) | ((c.g & 255) << 8) | (c.b & 255);

export function escMenuEditorLinks(
  game: () => GameHandle | null,
  online: PlaygroundOnline,
  ownTeamColours: () => TeamColors | null,
): Pick<EscMenuProps, "banners" | "uniforms"> {
  return {
    banners: {
      selectedPlayer: () => {
        const p = selectedPlayerOf(game(), online);
        return p && p.netId !== null ? { id: p.netId, alias: p.name } : null;
      },
      sendBannerTo: async (id, bytes) => void (await netController.sendBannerTo(id, bytes)),
    },
    uniforms: {
      settings: () => {
        const s = useMapEditorStore.getState();
        return { colours: s.customUniformColors, classHue: s.customClassHue, classSat: s.customClassSat, classVal: s.customClassVal };
      },
      onChange: (u) =>
        useMapEditorStore.setState({ customUniformColors: u.colours, customClassHue: u.classHue, customClassSat: u.classSat, customClassVal: u.classVal }),
      serverColours: () => ownTeamColours()?.map(pack) ?? null,
      copyText: (text) => navigator.clipboard.writeText(text),
    },
  };
}

export interface GameLinkDeps {
  game(): GameHandle | null;
  online: PlaygroundOnline;
  connected(): boolean;
  level(): SimLevel | null;
  alias(): string;
  volume: [get: () => number, set: (v: number) => void];
  aimMode: [get: () => string, toggle: () => void];
  gameSpeed: [get: () => number, set: (v: number) => void];
  runCommand(line: string): void;
}

/** The player and every body as scoreboard rows: remote players by their roster entry, bots as they are. */
export function scoreboardBodies(d: GameLinkDeps): ScoreboardBody[] {
  const hud = d.game()?.getHudData();
  const session = d.online.session;
  const out: ScoreboardBody[] = [];
  if (hud)
    out.push({
      name: d.alias(), team: d.connected() ? session.ownTeam?.teamName ?? "" : "player", ping: d.connected() ? session.hud.ping : null, vehicle: "",
      kills: hud.kills, deaths: hud.deaths, bounty: hud.bounty, hp: Math.round(hud.hp), energy: Math.round(hud.energy), status: hud.hp > 0 ? "alive" : "dead", spectator: false,
    });
  for (const b of gameBodies(d.game())) {
    if (!b) continue;
    const net = b.isNetPlayer ? session.roster.get(b.netPlayerId) : undefined;
    out.push({
      name: net?.alias ?? b.name, team: net?.teamName ?? b.team, ping: null, vehicle: String(b.vehicleId ?? ""), kills: b.kills, deaths: b.deaths, bounty: b.bounty,
      hp: Math.round(b.hp), energy: Math.round(b.energy), status: b.alive ? "alive" : "dead", spectator: net?.isSpectating ?? false,
    });
  }
  return out;
}

export function escMenuGameLinks(d: GameLinkDeps): MenuGameLinks {
  return {
    volume: d.volume[0],
    setVolume: d.volume[1],
    aimMode: d.aimMode[0],
    toggleAimMode: d.aimMode[1],
    gameSpeed: d.gameSpeed[0],
    setGameSpeed: d.gameSpeed[1],
    sendAllowSpectator: async (allow) => void (await netController.sendAllowSpectator(allow)),
    sendChat: (line) => void netController.sendChat(line, 0, "", 0).catch((err) => console.warn("[Net] sendChat failed:", err)),
    runCommand: d.runCommand,
    scoreboard: () => scoreboardBodies(d),
    weapons: () => useInventoryStore.getState().allItems.filter((i) => i.itemType === ItemType.Projectile && i.name).map((i) => ({ id: i.id, name: i.name })),
    generateWaypoints: (count) => {
      const level = d.level();
      return level ? spreadWaypoints({ width: level.width, height: level.height, walkable: (tx, ty) => isWalkable(level, tx, ty) }, count, Math.random) : [];
    },
  };
}
