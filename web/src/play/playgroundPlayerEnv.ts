// The player-command environment of the playground view: the game stores, the live game handle
// and the classic interface's stored layout.
import { netController } from "../net/netController";
import { readStored, writeStored, isRecord, removeStored } from "../stores/persisted";
import { useInventoryStore, usePlaygroundStore } from "../stores/useGameStores";
import type { GameHandle } from "./gameHandle";
import { DEFAULT_CONTROL_DISTANCE, flagLines, structureLines } from "./structureOps";
import type { Item } from "../formats/itm";
import { keyBindingStore } from "../keys/keyBindingStore";
import { heldSlotItem, slotUseOf } from "../keys/slotUse";
import { chatStore, DEFAULT_CHAT_SETTINGS } from "../chat/chatStore";
import type { PlayerEnv } from "../chat/playerCommands";

export const LEGACY_SIZES_KEY = "legacyUi.sizes";
const PANEL_POSITIONS_KEY = "zpk_panel_positions";

export interface PlaygroundPlayerHooks {
  game(): GameHandle | null;
  alias(): string;
  zoneName(): string;
  openMacros?(): void;
  /** The zone's team names and its two side names. */
  zoneTeams?(): { teams: string[]; sides: [string, string] } | null;
}

export function playgroundPlayerEnv(h: PlaygroundPlayerHooks): PlayerEnv {
  const sessionStart = Date.now();
  const sides = (): [string, string] => h.zoneTeams?.()?.sides ?? ["Titan Militia", "Collective Evil"];
  let team: string | undefined;
  return {
    inventory: useInventoryStore,
    overlays: {
      get: () => usePlaygroundStore.getState().debugOverlays,
      set: (patch) => usePlaygroundStore.getState().setDebugOverlays(patch),
    },
    legacySizes: {
      get: () => {
        const v = readStored(LEGACY_SIZES_KEY);
        return isRecord(v) ? v : {};
      },
      set: (patch) => {
        const v = readStored(LEGACY_SIZES_KEY);
        writeStored(LEGACY_SIZES_KEY, { ...(isRecord(v) ? v : {}), ...patch });
        window.dispatchEvent(new Event("legacyui-reskin"));
      },
    },
    alias: h.alias,
    connected: () => netController.state === "in_zone",
    stats: () => {
      const hud = h.game()?.getHudData();
      return hud ?? undefined;
    },
    respawn: () => h.game()?.respawn(),
    kill: () => h.game()?.killVehicle(),
    now: () => Date.now(),
    sessionStart,
    zoneName: h.zoneName,
    bots: () => {
      const g = h.game();
      if (!g) return [];
      return g.getDummyNames().map((name, i) => {
        const info = g.getDummyInfo(i);
        return { name, team: info?.team === "player" ? sides()[0] : sides()[1] };
      });
    },
    team: () => team ?? sides()[0],
    teams: () => h.zoneTeams?.()?.teams ?? [],
    setTeam: (name) => {
      team = name;
    },
    flags: () => flagLines(h.game()?.getMapFlags() ?? [], (id) => h.zoneTeams?.()?.teams[id]),
    structures: () => structureLines(h.game()?.getStructuresInfo() ?? []),
    resources: () => {
      const inv = useInventoryStore.getState();
      const lines = inv.inventory.map((e) => {
        const item = inv.allItems.find((i) => i.id === e.itemId);
        return { name: item?.name ?? `Item #${e.itemId}`, quantity: e.quantity, weight: Number((item as { weight?: number } | undefined)?.weight ?? 0) };
      });
      return { lines, maxWeight: 100 };
    },
    viewport: () => ({ width: window.innerWidth, height: window.innerHeight, dpr: window.devicePixelRatio || 1 }),
    setRadarSize: (n) => usePlaygroundStore.getState().setInventorySize({ radarWidth: n, radarHeight: n }),
    setViewPreset: (k, p) => {
      const presets = [...chatStore().getState().settings.viewOffsetPresets];
      presets[k - 1] = p;
      chatStore().getState().updateSettings({ viewOffsetPresets: presets });
    },
    setViewOffset: (p) => chatStore().getState().updateSettings({ viewOffsetPercent: p }),
    toggleFullscreen: () => {
      if (document.fullscreenElement) void document.exitFullscreen().catch(() => undefined);
      else void document.documentElement.requestFullscreen?.().catch(() => undefined);
    },
    resetUi: () => {
      removeStored(PANEL_POSITIONS_KEY);
      const d = DEFAULT_CHAT_SETTINGS;
      chatStore().getState().updateSettings({ position: d.position, size: d.size, collapsed: d.collapsed, dock: d.dock });
    },
    openMacros: h.openMacros,
    hidden: { value: false },
  };
}

export interface SlotFireContext {
  items(): readonly Item[];
  connected(): boolean;
  say(text: string): void;
  /** Sends the use of a control item on a structure (its zone vehicle id) to the zone server. */
  useOnTarget?(itemId: number, x: number, y: number, direction: number, target: number): void;
  /** Runs `fn` after the next frame (a single shot's fire is let go then). */
  afterFrame?(fn: () => void): void;
}

const nextFrame = (fn: () => void) => requestAnimationFrame(() => requestAnimationFrame(fn));

/**
 * A weapon-slot key. Pressed: utilities toggle (not the always-on ones), warp items warp, control
 * items act on the nearest structure in their control distance (server games only), repair items
 * fire once, ammunition does nothing, other items become the firing item while held. Released:
 * firing goes back to a weapon slot still held, else stops.
 */
export function fireWeaponSlot(game: GameHandle | null, slot: number | undefined, pressed: boolean, ctx: SlotFireContext): void {
  if (!game) return;
  const inv = useInventoryStore.getState();
  const held = (id: number) => inv.getInventoryQuantity(id) > 0;
  const itemId = slot === undefined ? undefined : heldSlotItem(keyBindingStore().getState().weaponSlots[slot - 1], held);
  const item = itemId === undefined ? undefined : ctx.items().find((i) => i.id === itemId);
  const use = slotUseOf(item);
  if (itemId === undefined || (!pressed && use !== "weapon" && use !== "repair")) {
    game.setFireHeld(false);
    return;
  }
  switch (use) {
    case "utility": {
      const active = inv.activeUtilities.includes(itemId);
      useInventoryStore.setState({ activeUtilities: active ? inv.activeUtilities.filter((id) => id !== itemId) : [...inv.activeUtilities, itemId] });
      ctx.say(`${item?.name ?? `Item #${itemId}`} ${active ? "off" : "on"}`);
      return;
    }
    case "warp": {
      const outcome = game.fireWarpItem(item ?? itemId, "press");
      if (typeof outcome === "string" && outcome.startsWith("refused")) ctx.say(`${item?.name ?? "Warp"}: ${outcome.slice(8).trim() || "refused"}`);
      return;
    }
    case "control": {
      if (!ctx.connected()) return ctx.say("Control items need a server game");
      const hud = game.getHudData();
      const target = game.getControlTargetNear(hud.x, hud.y, Number(item?.controlDistance) || DEFAULT_CONTROL_DISTANCE);
      if (!target) return ctx.say("No structure in range to control");
      ctx.useOnTarget?.(itemId, hud.x, hud.y, hud.direction, target.netVehicleId);
      return;
    }
    case "repair":
      // One use per press: the fire is let go after the next frame, and a release never re-fires it.
      if (!pressed) return game.setFireHeld(false);
      game.setItem(itemId);
      game.setFireHeld(true);
      (ctx.afterFrame ?? nextFrame)(() => game.setFireHeld(false));
      return;
    case "alwaysOn":
    case "ammo":
      return;
    default:
      game.setItem(itemId);
      game.setFireHeld(true);
  }
}
