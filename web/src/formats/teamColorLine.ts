// A zone's team colour line, "Colors=0xRRGGBB,0xRRGGBB,0xRRGGBB": read leniently ("#" or no
// prefix, any case, the "Colors=" prefix optional) and written upper-case with grey for a gap.

export type LineColor = number | null;
export type LineColors = [LineColor, LineColor, LineColor];

const UNSET_GREY = 0x808080;
const COLOUR = /^(?:0x|#)?([0-9a-f]{6})$/i;

/** The three colours of a line (0xRRGGBB each), or null when it does not hold exactly three. */
export function parseTeamColorLine(text: string): [number, number, number] | null {
  const body = text.trim().replace(/^colors\s*=\s*/i, "");
  const parts = body.split(",").map((p) => p.trim());
  if (parts.length !== 3) return null;
  const colours = parts.map((p) => COLOUR.exec(p)?.[1]);
  if (colours.some((c) => c === undefined)) return null;
  return colours.map((c) => parseInt(c!, 16)) as [number, number, number];
}

const hex = (c: LineColor) => "0x" + (c ?? UNSET_GREY).toString(16).toUpperCase().padStart(6, "0");

export function formatTeamColorLine(colors: readonly LineColor[]): string {
  return "Colors=" + [0, 1, 2].map((i) => hex(colors[i] ?? null)).join(",");
}
