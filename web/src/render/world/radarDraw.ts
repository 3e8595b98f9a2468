// Radar markers: which actors show on the radar, in which colour and shape, and how a marker is
// drawn on a 2D canvas context (the radar, the minimap and the full map share it).
import { markerShape, radarColour } from "./hudRules";

export interface RadarActor {
  x: number;
  y: number;
  /** On the viewer's side. */
  friend: boolean;
  name?: string;
  /** The actor's vehicle record (`friendlyRadarColor`, `enemyRadarColor`, `displayOnFriendlyRadar`, `displayOnEnemyRadar`). */
  vehicle?: Readonly<Record<string, unknown>> | null;
}

export interface RadarHighlight { colour: string; shape: string }

export interface RadarMarker { x: number; y: number; colour: string; shape: string; size: number }

/** Size factor of a highlighted player's marker. */
export const HIGHLIGHT_SCALE = 1.8;

const num = (v: unknown, d: number) => (typeof v === "number" && Number.isFinite(v) ? v : d);

/**
 * The markers of a radar: hidden actors (display switch 0 or colour −2 for the viewer's side) are
 * left out; highlighted names (case-insensitive) take their own colour and shape at 1.8× size.
 */
export function radarMarkers(actors: readonly RadarActor[], opts: { size: number; shape?: string; zoneColour?: number; highlights?: ReadonlyMap<string, RadarHighlight> }): RadarMarker[] {
  const out: RadarMarker[] = [];
  for (const a of actors) {
    const v = a.vehicle ?? {};
    if (num(a.friend ? v.displayOnFriendlyRadar : v.displayOnEnemyRadar, 1) === 0) continue;
    const hl = a.name ? opts.highlights?.get(a.name.toLowerCase()) : undefined;
    if (hl) {
      out.push({ x: a.x, y: a.y, colour: hl.colour, shape: hl.shape, size: opts.size * HIGHLIGHT_SCALE });
      continue;
    }
    const colour = radarColour(num(a.friend ? v.friendlyRadarColor : v.enemyRadarColor, -1), opts.zoneColour ?? 0, a.friend);
    if (colour === null) continue;
    out.push({ x: a.x, y: a.y, colour, shape: opts.shape ?? "dot", size: opts.size });
  }
  return out;
}

/** What drawing a marker needs of a 2D context. */
export interface MarkerContext {
  fillStyle: unknown;
  beginPath(): void;
  moveTo(x: number, y: number): void;
  lineTo(x: number, y: number): void;
  arc(x: number, y: number, r: number, start: number, end: number): void;
  closePath(): void;
  fill(): void;
}

/** Draws one marker centred on (x, y) in screen pixels. */
export function drawRadarMarker(ctx: MarkerContext, x: number, y: number, m: Pick<RadarMarker, "colour" | "shape" | "size">): void {
  ctx.fillStyle = m.colour;
  ctx.beginPath();
  const pts = markerShape(m.shape, m.size);
  if (!pts) ctx.arc(x, y, m.size, 0, Math.PI * 2);
  else {
    ctx.moveTo(x + pts[0], y + pts[1]);
    for (let i = 2; i < pts.length; i += 2) ctx.lineTo(x + pts[i], y + pts[i + 1]);
    ctx.closePath();
  }
  ctx.fill();
}

/** Draws the markers through a world → screen mapping; markers mapped outside `bounds` are skipped. */
export function drawRadar(ctx: MarkerContext, markers: readonly RadarMarker[], toScreen: (x: number, y: number) => { x: number; y: number }, bounds: { width: number; height: number }): number {
  let drawn = 0;
  // highlighted markers last, so they stay on top
  const order = [...markers].sort((a, b) => a.size - b.size);
  for (const m of order) {
    const p = toScreen(m.x, m.y);
    if (p.x < -m.size * 2 || p.y < -m.size * 2 || p.x > bounds.width + m.size * 2 || p.y > bounds.height + m.size * 2) continue;
    drawRadarMarker(ctx, p.x, p.y, m);
    drawn++;
  }
  return drawn;
}
