// Brush strokes per second on a SIDE x SIDE texture (2048 unless given), on one of the blending tools' paths.
import { nativeBrushProblem, resolveBrushPath, runStroke, webglAvailable, type BrushPath } from "../views/converter/brushPaths";


export async function runBrushBench(path: BrushPath, strokes: number, SIDE = 2048): Promise<{ path: BrushPath; strokesPerSecond: number; available: boolean }> {
  if (path === "webgl" && !webglAvailable()) return { path, strokesPerSecond: 0, available: false };
  if (path === "native" && nativeBrushProblem(SIDE, SIDE)) return { path, strokesPerSecond: 0, available: false };
  const image = { data: new Uint8ClampedArray(SIDE * SIDE * 4), width: SIDE, height: SIDE };
  for (let i = 0; i < image.data.length; i++) image.data[i] = (i * 37) & 255;
  const blend = { data: new Uint8ClampedArray(256 * 256 * 4).fill(128), width: 256, height: 256 };
  const stroke = (i: number) => ({
    kind: "blend" as const, points: [[(i * 397) % SIDE, (i * 211) % SIDE]] as [number, number][], radius: 40, strength: 0.35,
    mode: "normal" as const, edges: { left: true, right: true, top: false, bottom: false }, blend,
  });
  await runStroke(resolveBrushPath(path, { webgl: false, worker: false, native: false }), image, stroke(0));
  const start = performance.now();
  for (let i = 1; i <= strokes; i++) await runStroke(path, image, stroke(i));
  return { path, strokesPerSecond: (strokes * 1000) / (performance.now() - start), available: true };
}
