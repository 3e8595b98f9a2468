// Paints the classic screen on one canvas: radar, gauges, message area and notepad, with the
// skin's art and fonts where they loaded and plain fills in the metric colours where not. A
// failing element is logged and the others are still drawn.
import { drawBitmapText, measureBitmapText, type BitmapFont } from "../../render/bitmapFonts";
import type { SkinArt } from "./legacyArt";
import { legacyClock, legacyGaugeFrame, radarCrossOn, radarGridText, type LegacyScreen, type LegacySizes, type Rect } from "./legacyLayout";
import { channelColour, scrollThumb, shownCount, visibleMessages, type MessageLine } from "./legacyMessages";
import { notepadSplit, type InventoryLine, type NotepadRow } from "./legacyNotepad";
import type { LegacySkin } from "./legacySkin";

/** Colours of the font colour numbers of the metrics. */
export const FONT_COLOURS = ["#ffffff", "#ff4040", "#40ff40", "#4080ff", "#ffff40", "#ff40ff", "#40ffff", "#000000", "#808080"];
export const fontColour = (n: number | string) => FONT_COLOURS[Number(n)] ?? "#ffffff";
/** A 24-bit metric colour as CSS. */
export const cssColour = (n: number | string) => `#${(Number(n) & 0xffffff).toString(16).padStart(6, "0")}`;

export const LINE_PX = 14;
export const FALLBACK_GAUGE_HEIGHT = 44;

export interface RadarActorDot {
  x: number;
  y: number;
  name: string;
  kind: "self" | "friend" | "enemy";
}

export interface LegacyFrame {
  screen: LegacyScreen;
  sizes: LegacySizes;
  skin: LegacySkin;
  art: SkinArt | null;
  now: number;
  clock: Date;
  gauges: { energy: number; maxEnergy: number; hp: number; maxHp: number; unit: number; maxUnit: number };
  radar: { minimap: CanvasImageSource | null; mapW: number; mapH: number; zoom: number; centre: { x: number; y: number } | null; actors: readonly RadarActorDot[] };
  messages: readonly MessageLine[];
  scrollBack: number;
  hiddenChannels: ReadonlySet<string>;
  players: readonly NotepadRow[];
  playerCount: string;
  selectedPlayer: string | null;
  inventory: readonly InventoryLine[];
  selectedInventory: number | null;
  weight: string;
}

/** The gauges' art height: the gauge background's first frame, else a fixed strip. */
export const gaugeArtHeight = (art: SkinArt | null) => art?.art.get("guageback")?.[0]?.height ?? FALLBACK_GAUGE_HEIGHT;

/** Where the radar's view starts in world pixels: centred on the player, kept inside the map. */
export function radarView(mapW: number, mapH: number, side: number, zoom: number, centre: { x: number; y: number } | null) {
  const span = Math.max(mapW, mapH, 1) / Math.max(0.01, zoom);
  const scale = side / span;
  const c = centre ?? { x: mapW / 2, y: mapH / 2 };
  const clampTo = (v: number, size: number) => (size <= span ? (size - span) / 2 : Math.min(size - span, Math.max(0, v - span / 2)));
  return { left: clampTo(c.x, mapW), top: clampTo(c.y, mapH), span, scale };
}

const textCache = new Map<string, HTMLCanvasElement>();

function drawText(ctx: CanvasRenderingContext2D, f: LegacyFrame, text: string, x: number, y: number, font: number, colour: string): void {
  const bitmap: BitmapFont | undefined = f.art?.fonts.get(font);
  if (!bitmap) {
    ctx.fillStyle = colour;
    ctx.font = `${9 + Math.min(4, Math.max(0, font))}px monospace`;
    ctx.textBaseline = "top";
    ctx.fillText(text, x, y);
    return;
  }
  const key = `${font}|${colour}|${text}`;
  let pic = textCache.get(key);
  if (!pic) {
    const size = measureBitmapText(text, bitmap);
    pic = document.createElement("canvas");
    pic.width = Math.max(1, Math.ceil(size.width));
    pic.height = Math.max(1, Math.ceil(size.height));
    const c = pic.getContext("2d");
    if (c) drawBitmapText(c, text, bitmap, colour);
    if (textCache.size > 500) textCache.clear();
    textCache.set(key, pic);
  }
  ctx.drawImage(pic, x, y);
}

function fill(ctx: CanvasRenderingContext2D, r: Rect, colour: string, alpha = 1): void {
  ctx.save();
  ctx.globalAlpha = alpha;
  ctx.fillStyle = colour;
  ctx.fillRect(r.x, r.y, r.w, r.h);
  ctx.restore();
}

export function drawRadar(ctx: CanvasRenderingContext2D, f: LegacyFrame): void {
  const r = f.screen.radar;
  const m = f.skin.radar;
  fill(ctx, r, "#000000");
  const view = radarView(f.radar.mapW, f.radar.mapH, r.w, f.radar.zoom, f.radar.centre);
  ctx.save();
  ctx.beginPath();
  ctx.rect(r.x, r.y, r.w, r.h);
  ctx.clip();
  if (f.radar.minimap && f.radar.mapW > 0 && f.radar.mapH > 0) {
    ctx.globalAlpha = f.sizes.radarAlpha;
    ctx.drawImage(f.radar.minimap, r.x - view.left * view.scale, r.y - view.top * view.scale, f.radar.mapW * view.scale, f.radar.mapH * view.scale);
    ctx.globalAlpha = 1;
  }
  for (const a of f.radar.actors) {
    const x = r.x + (a.x - view.left) * view.scale;
    const y = r.y + (a.y - view.top) * view.scale;
    const colour = cssColour(a.kind === "self" ? m.colorSelf : a.kind === "friend" ? m.colorFriendly : m.colorEnemy);
    if (a.kind === "self") {
      if (!radarCrossOn(f.now)) continue;
      ctx.fillStyle = colour;
      ctx.fillRect(x - 4, y, 9, 1);
      ctx.fillRect(x, y - 4, 1, 9);
      continue;
    }
    ctx.fillStyle = colour;
    ctx.fillRect(x - 1, y - 1, 3, 3);
    drawText(ctx, f, a.name, x + 4, y - 4, 1, fontColour(a.kind === "friend" ? m.fontColorFriendly : m.fontColorEnemy));
  }
  ctx.restore();
  const self = f.radar.centre;
  if (self) drawText(ctx, f, radarGridText(self.x, self.y), r.x + 4, r.y + 4, 1, fontColour(m.fontColorSelf));
}

export function drawGauges(ctx: CanvasRenderingContext2D, f: LegacyFrame): void {
  const g = f.screen.gauges;
  const metric = f.skin.metrics;
  const back = f.art?.art.get("guageback")?.[0];
  if (back) ctx.drawImage(back, g.x, g.y);
  else fill(ctx, g, cssColour(metric.gapFill));
  const strip = f.art?.art.get("guage") ?? [];
  const gauges: [string, number, number][] = [
    ["Energy", f.gauges.energy, f.gauges.maxEnergy],
    ["Health", f.gauges.hp, f.gauges.maxHp],
    ["Unit", f.gauges.unit, f.gauges.maxUnit],
  ];
  for (const [name, value, max] of gauges) {
    const x = g.x + Number(metric[`guage${name}X`]) + f.sizes.gaugeDx;
    const y = g.y + Number(metric[`guage${name}Y`]) + f.sizes.gaugeDy;
    const fraction = max > 0 ? value / max : 0;
    if (strip.length > 0) {
      const frame = legacyGaugeFrame(fraction, strip.length);
      if (frame !== null) ctx.drawImage(strip[frame], x, y);
    } else {
      fill(ctx, { x, y: Math.max(g.y, y), w: 44, h: 8 }, "#202020");
      if (fraction > 0) fill(ctx, { x, y: Math.max(g.y, y), w: Math.round(44 * Math.min(1, fraction)), h: 8 }, name === "Health" ? "#40c040" : name === "Energy" ? "#4080ff" : "#c0a040");
    }
    const tx = g.x + Number(metric[`guage${name}TX`]) + f.sizes.gaugeDx;
    const ty = g.y + Number(metric[`guage${name}TY`]) + f.sizes.gaugeDy;
    drawText(ctx, f, String(Math.max(0, Math.round(value))), tx - 12, Math.min(ty, g.y + g.h - 10), Number(metric.guageFont), fontColour(metric.guageFontColor));
  }
}

export function drawMessages(ctx: CanvasRenderingContext2D, f: LegacyFrame): void {
  const a = f.screen.message;
  const metric = f.skin.metrics;
  fill(ctx, a, cssColour(metric.messageFill), f.sizes.chatOpaque ? 1 : 0.45);
  ctx.strokeStyle = cssColour(metric.scoreBorderColor);
  ctx.strokeRect(a.x + 0.5, a.y + 0.5, a.w - 1, a.h - 1);
  const left = a.x + Number(metric.messageBorderLeft);
  const top = a.y + Number(metric.messageBorderTop);
  const rows = Math.max(0, Math.floor((a.h - Number(metric.messageBorderTop) - 4) / LINE_PX));
  visibleMessages(f.messages, rows, f.scrollBack, f.hiddenChannels).forEach((line, i) =>
    drawText(ctx, f, line.message, left, top + i * LINE_PX, 2, channelColour(line.type)),
  );
  drawText(ctx, f, legacyClock(f.clock), a.x + a.w - 60, a.y + 2, 1, "#ffffff");
  const track = { x: a.x + a.w - Number(metric.messageBorderRight), y: top, h: Math.max(0, a.h - Number(metric.messageBorderTop) - 4) };
  const shown = shownCount(f.messages, f.hiddenChannels);
  const thumb = scrollThumb(shown, rows, f.scrollBack, track.h);
  const cursors = f.art?.art.get("cursors");
  if (cursors && cursors.length > 7) {
    ctx.drawImage(cursors[0], track.x - cursors[0].width, a.y + 2);
    ctx.drawImage(cursors[1], track.x - cursors[1].width, a.y + a.h - cursors[1].height - 2);
    ctx.drawImage(cursors[5], track.x - cursors[5].width, track.y, cursors[5].width, track.h);
    ctx.drawImage(cursors[7], track.x - cursors[7].width, track.y + thumb.top, cursors[7].width, thumb.height);
  } else {
    fill(ctx, { x: track.x - 6, y: track.y, w: 6, h: track.h }, "#303030");
    fill(ctx, { x: track.x - 6, y: track.y + thumb.top, w: 6, h: thumb.height }, "#a0a0a0");
  }
}

export function drawNotepad(ctx: CanvasRenderingContext2D, f: LegacyFrame): void {
  const n = f.screen.notepad;
  const metric = f.skin.metrics;
  if (n.h <= 0) return;
  fill(ctx, n, cssColour(metric.notepadFill), f.sizes.panelOpaque ? 1 : 0.5);
  const split = notepadSplit(n.h, f.sizes.listSplit);
  const countX = Number(metric.playerListCountLocationX);
  drawText(ctx, f, f.playerCount, countX < 0 ? n.x + Math.round(n.w / 2) - 28 : n.x + countX, n.y + Number(metric.playerListCountLocationY), Number(metric.playerListCountFont), fontColour(metric.playerListCountFontColor));
  const textLeft = n.x + Math.min(Number(metric.notepadListTextLeft), Math.max(2, n.w - 40));
  let y = n.y + Number(metric.notepadListBoxTop) + Number(metric.playerListBoxTopHeight);
  for (const row of f.players) {
    if (y > n.y + split.players - LINE_PX) break;
    if (row.kind === "player" && row.name === f.selectedPlayer) fill(ctx, { x: n.x + 2, y, w: n.w - 4, h: LINE_PX }, "#c0d0ff");
    drawText(ctx, f, row.text, row.kind === "player" ? textLeft : n.x + 4, y, f.sizes.listFont, row.kind === "player" ? "#000000" : "#0000a0");
    y += LINE_PX;
  }
  fill(ctx, { x: n.x, y: n.y + split.players, w: n.w, h: 1 }, cssColour(metric.menuBorderColor));
  y = n.y + split.players + Number(metric.inventoryListBoxTopHeight);
  f.inventory.forEach((line, i) => {
    if (y > n.y + n.h - 2 * LINE_PX) return;
    if (i === f.selectedInventory) fill(ctx, { x: n.x + 2, y, w: n.w - 4, h: LINE_PX }, "#c0d0ff");
    drawText(ctx, f, `${line.name} ${line.quantity}`, textLeft, y, f.sizes.invFont, "#000000");
    y += LINE_PX;
  });
  drawText(ctx, f, f.weight, n.x + 4, n.y + n.h - LINE_PX - Number(metric.inventoryListBoxBottomHeight) + 4, 1, "#000000");
}

const ELEMENTS: [string, (ctx: CanvasRenderingContext2D, f: LegacyFrame) => void][] = [
  ["radar", drawRadar],
  ["gauges", drawGauges],
  ["messages", drawMessages],
  ["notepad", drawNotepad],
];

/** The whole screen; the game view's rectangle is left clear. */
export function drawLegacyScreen(ctx: CanvasRenderingContext2D, f: LegacyFrame, warn: (text: string, err: unknown) => void = console.error): void {
  ctx.clearRect(0, 0, ctx.canvas.width, ctx.canvas.height);
  for (const [name, draw] of ELEMENTS) {
    try {
      ctx.save();
      draw(ctx, f);
    } catch (err) {
      warn(`[LegacyUI] draw failed ${name}`, err);
    } finally {
      ctx.restore();
    }
  }
}
