// Placement rules of the HUD container: the side bar's parts, floating panel defaults and the
// spectator camera windows.

export interface SideBarParts {
  playerList: boolean;
  inventory: boolean;
  radar: boolean;
}

/** What the docked side bar holds: the parts that are not detached (and not hidden). */
export function sideBarParts(detached: { playerList: boolean; inventory: boolean; radar: boolean }, playerListVisible: boolean, radarVisible: boolean): SideBarParts {
  return { playerList: playerListVisible && !detached.playerList, inventory: !detached.inventory, radar: radarVisible && !detached.radar };
}

/** The player count in the side bar's header: the player and every other net player that is not a bot. */
export const playerCountHeader = (netPlayers: readonly { isBot?: boolean; isSelf?: boolean }[]) => 1 + netPlayers.filter((p) => !p.isBot && !p.isSelf).length;

export const CAMERA_HEADER_PX = 22;
export const CAMERA_DEFAULT_WIDTH = 400;
export const CAMERA_MIN_WIDTH = 200;

/** Where the i-th extra camera window opens (cascaded by slot i mod 5 from the top right). */
export function cameraWindowRect(i: number, windowWidth: number, width = CAMERA_DEFAULT_WIDTH) {
  const k = i % 5;
  const w = Math.max(CAMERA_MIN_WIDTH, width);
  return { left: windowWidth - w - (16 + 30 * k), top: 44 + 40 * k, width: w, height: Math.round((w * 9) / 16) + CAMERA_HEADER_PX };
}

export function cameraTargetName(targetIndex: number | null, bodyName: (i: number) => string | null, slotNumber: number): string {
  if (targetIndex === null) return "Free";
  if (targetIndex === -1) return "Player";
  return bodyName(targetIndex) || `Camera ${slotNumber}`;
}

/** Default places of panels when first detached. */
export function detachedDefault(id: string, win: { width: number; height: number }) {
  switch (id) {
    case "inventory":
      return { x: win.width - 240 - 10, y: 10, w: 240, h: win.height > 700 ? 500 : 300, detached: true, opacity: 0.92 };
    case "playerlist":
      return { x: win.width - 240 - 10, y: 10, w: 240, h: 400, detached: true, opacity: 0.92 };
    case "radar":
      return { x: win.width - 240, y: win.height - 240, w: 240, h: 240, detached: true, opacity: 0.92 };
    default:
      return { x: 20, y: 100, w: 280, h: 160, detached: true, opacity: 0.92 };
  }
}

export const SIDEBAR_WIDTH_MIN = 100;
export const SIDEBAR_WIDTH_MAX = 500;

/** The side bar's width after dragging its inner edge by dx (the edge faces the game: left when docked right). */
export function draggedSideBarWidth(start: number, dx: number, side: "right" | "left"): number {
  const width = side === "right" ? start - dx : start + dx;
  return Math.round(Math.min(SIDEBAR_WIDTH_MAX, Math.max(SIDEBAR_WIDTH_MIN, width)));
}

/** The hover slider's title: the docked opacity as a percentage. */
export const dockedOpacityTitle = (opacity: number) => `Opacity: ${Math.round(opacity * 100)}%`;
