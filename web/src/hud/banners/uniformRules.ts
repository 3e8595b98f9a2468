// The uniform editor's rules: its starting colours, "Randomize", "Reset" and the state line. The
// colours stay local: they change how this client draws the team, never what the zone sends.
import { hsvToRgb, type Rgb } from "./colourRules";

export type UniformTriple = [Rgb, Rgb, Rgb];

export interface UniformSettings {
  colours: UniformTriple | null;
  classHue: number;
  classSat: number;
  classVal: number;
}

export const UNIFORM_CHANNELS = ["Primary", "Secondary", "Tertiary"] as const;
export const CHANNEL_SWATCHES = ["#ff6b6b", "#ffd93d", "#6bcb77"] as const;
export const UNIFORM_WRITE_DELAY_MS = 150;

const GREYS: UniformTriple = [{ r: 200, g: 200, b: 200 }, { r: 160, g: 160, b: 160 }, { r: 120, g: 120, b: 120 }];

/** The editor's first colours: the custom ones, else the server's team colours, else greys 200, 160, 120. */
export function startingColours(custom: UniformTriple | null, server: readonly number[] | null): UniformTriple {
  if (custom) return custom.map((c) => ({ ...c })) as UniformTriple;
  if (server && server.length >= 3) return server.slice(0, 3).map((v) => ({ r: (v >> 16) & 255, g: (v >> 8) & 255, b: v & 255 })) as UniformTriple;
  return GREYS.map((c) => ({ ...c })) as UniformTriple;
}

/** "Reset": the server's colours again, no class modifiers. */
export const resetUniform = (): UniformSettings => ({ colours: null, classHue: 0, classSat: 0, classVal: 0 });

/**
 * "Randomize": each channel a random hue with saturation 0.4-1 and value 0.5-1; class hue 0-239,
 * saturation −40..39 and value −30..29. `random` gives numbers in [0, 1).
 */
export function randomUniform(random: () => number): UniformSettings {
  const channel = () => hsvToRgb(random() * 360, 0.4 + random() * 0.6, 0.5 + random() * 0.5);
  const between = (lo: number, hiExclusive: number) => lo + Math.floor(random() * (hiExclusive - lo));
  return { colours: [channel(), channel(), channel()], classHue: between(0, 240), classSat: between(-40, 40), classVal: between(-30, 30) };
}

export const uniformStateLine = (custom: UniformTriple | null) => (custom ? "Custom colors active (local only)" : "Using server team colors");

/** Channel keys 1, 2 and 3; null for any other key. */
export const channelOfKey = (key: string) => (key === "1" ? 0 : key === "2" ? 1 : key === "3" ? 2 : null);
