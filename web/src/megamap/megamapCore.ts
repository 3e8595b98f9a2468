// The megamap worker's methods over its state: maps, radar pictures, measures, packing, overlaps,
// the physics report and the build. Pure over the asset requester, so it runs in Node tests as
// in the worker.
import { insetsOf } from "./mapInfo";
import { buildSheet } from "./megamapBuild";
import type { TileRect } from "./megamapTables";
import type { LayoutMeasure, Piece } from "./megamapTypes";
import { pack, type PackSize } from "./packing";
import { physicsLogLines, planPhysics } from "./physics";
import type { AssetRequester, WorkerMethods } from "./protocol";
import { computeRadarIndices } from "../formats/levelTools";
import {
  canvasShare,
  countWarpFields,
  createCoreState,
  findOverlaps,
  initCore,
  levelSprites,
  loadMap,
  mapOf,
  measureFull,
  physicsSource,
  summaryOf,
  type CoreState,
} from "./coreState";

const lower = (s: string) => s.toLowerCase();

export function createMegamapMethods(assets: AssetRequester, progress: (text: string, frac?: number) => void) {
  const state = createCoreState(assets, progress);
  const sizes = (pieces: readonly Piece[]): PackSize[] => pieces.map((p) => ({ id: p.id, w: p.rect.x1 - p.rect.x0 + 1, h: p.rect.y1 - p.rect.y0 + 1 }));
  const worker = {
    state,
    init: (swaps: string, canonical: string) => initCore(state, swaps, canonical),
    methods: {
      async ensureMap(file: string, options: { lio?: string; key?: string } = {}) {
        const known = state.maps.get(lower(file));
        if (known) {
          if (options.lio) known.lio = options.lio;
          return summaryOf(known);
        }
        const map = await loadMap(state, file, options);
        if (!map) throw new Error(`source map not found in primary root: ${file}`);
        state.maps.set(lower(file), map);
        return summaryOf(map);
      },
      async renderRadar(file: string) {
        const map = mapOf(state, file);
        let colours = state.radar.get(lower(file));
        if (!colours) {
          const names = [...map.level.floors, ...map.level.objects].map((r) => r.fileName).filter((n): n is string => Boolean(n));
          await state.blobs.preload(names);
          const sprites = levelSprites(state, map.level);
          colours = computeRadarIndices(map.level, sprites.floors, 0, 0, sprites.objects).tileColors;
          state.radar.set(lower(file), colours);
        }
        return { width: map.width, height: map.height, colors: colours.slice() };
      },
      async measureLayout(pieces: Piece[]): Promise<LayoutMeasure> {
        return { share: canvasShare(pieces), warpFields: await countWarpFields(state, pieces) };
      },
      measureFull: (pieces: Piece[]) => measureFull(state, pieces),
      physReport(pieces: Piece[]) {
        const plan = planPhysics(pieces.map((p) => physicsSource(mapOf(state, p.source), p.rect)), state.canonicalPhysics);
        return { lines: physicsLogLines(plan), unresolved: plan.unresolved.length };
      },
      pack(pieces: Piece[]) {
        const result = pack(sizes(pieces));
        return { placements: [...result.placements].map(([id, at]) => ({ id, ...at })), strategy: result.strategy, log: result.log };
      },
      overlaps: (pieces: Piece[]) => findOverlaps(state, pieces),
      insets: (file: string, rect: TileRect) => insetsOf(mapOf(state, file).level, rect),
      entityPoints(file: string) {
        const { level } = mapOf(state, file);
        const points = new Int32Array(level.entities.length * 2);
        level.entities.forEach((e, i) => {
          points[i * 2] = e.x;
          points[i * 2 + 1] = e.y;
        });
        return points;
      },
      build: (name: string, pieces: Piece[]) => buildSheet(state, name, pieces),
    },
  } satisfies WorkerMethods & { state: CoreState };
  return worker;
}
