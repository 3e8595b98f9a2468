// What the ESC menu's banner and uniform editors reach in the playground: the ticked player, the
// banner send, the local uniform in the map editor's store and the own team's zone colours.
import { netController } from "../../net/netController";
import type { GameHandle } from "../../play/gameHandle";
import { useMapEditorStore } from "../../mapEditor/mapEditorStore";
import type { EscMenuProps } from "../../hud/menu/EscMenu";
import type { TeamColors } from "../../formats/zoneCfg";
import type { PlaygroundOnline } from "./onlineSession";
import { selectedPlayerOf } from "./playerSelection";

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
