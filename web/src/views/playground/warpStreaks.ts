// The streaks of the warp loading screen: random directions and speeds, a few bright ones, mostly
// blue-white with some white and a few warm ones.

export interface WarpStreak {
  angle: number;
  durationS: number;
  delayS: number;
  travelPx: number;
  length: number;
  width: number;
  bright: boolean;
  colour: [number, number, number];
}

export const STREAK_COUNT = 40;
const BASE_DURATION_S = 2.2;

export function warpStreaks(random: () => number = Math.random, count = STREAK_COUNT): WarpStreak[] {
  return Array.from({ length: count }, () => {
    const speed = 0.25 + random() * 0.75;
    const durationS = BASE_DURATION_S / speed;
    const bright = random() < 0.12;
    const pick = random();
    const u = random();
    const colour: [number, number, number] =
      pick < 0.7 ? [Math.round(180 + 75 * (1 - u)), Math.round(195 + 60 * (1 - u)), 255] : pick < 0.9 ? [240, 240, 255] : [255, 220, Math.round(180 + 40 * u)];
    return {
      angle: random() * Math.PI * 2,
      durationS,
      delayS: -random() * 4,
      travelPx: 1200 + random() * 800,
      length: bright ? 6 + random() * 8 : 2 + random() * 5,
      width: bright ? 1.5 + random() * 1.5 : 0.4 + random() * 1.2,
      bright,
      colour,
    };
  });
}
