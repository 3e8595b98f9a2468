// The images of the cinematic loading screen: the built-in "default" set and user sets, folders
// "<app data>/cinematic/<set>/stage<N>/" of pictures, merged by stage number for a zone.

export interface CinematicStage {
  stage: number;
  images: string[];
}

export type CinematicSets = Map<string, Map<number, string[]>>;

export const BUILT_IN_SETS: CinematicSets = new Map([
  [
    "default",
    new Map([
      [1, ["/cinematic/stage1-deep-space.png", "/cinematic/stage1-deep-space-v2.png"]],
      [2, ["/cinematic/stage2-atmospheric-entry.png", "/cinematic/stage2-atmospheric-entry-v2.png"]],
      [3, ["/cinematic/stage3-twin-peaks.png", "/cinematic/stage3-twin-peaks-v2.png"]],
    ]),
  ],
]);

const IMAGE_FILE = /\.(png|jpe?g|webp)$/i;

/** The set a zone settings file picks: its file name without folder and ".cfg". */
export function cinematicSetName(cfgPath: string): string {
  return (cfgPath.split(/[\\/]/).pop() ?? "").replace(/\.cfg$/i, "");
}

function addStages(into: Map<number, string[]>, stages: Map<number, string[]> | undefined): void {
  for (const [n, images] of stages ?? []) into.set(n, [...(into.get(n) ?? []), ...images]);
}

/** The zone's stages from both kinds of set, else the "default" stages, ordered by number. */
export function cinematicStagesFor(cfgPath: string, builtIn: CinematicSets, user: CinematicSets): CinematicStage[] {
  const name = cinematicSetName(cfgPath);
  const merged = new Map<number, string[]>();
  addStages(merged, builtIn.get(name));
  addStages(merged, user.get(name));
  if (merged.size === 0) {
    addStages(merged, builtIn.get("default"));
    addStages(merged, user.get("default"));
  }
  return [...merged].filter(([, images]) => images.length > 0).sort(([a], [b]) => a - b).map(([stage, images]) => ({ stage, images }));
}

export interface CinematicScanDeps {
  appDataDir(): Promise<string>;
  readDir(path: string): Promise<{ name: string; isDirectory: boolean; isFile: boolean }[]>;
  /** The URL the page shows a local file under (the asset protocol). */
  fileUrl(path: string): string;
}

/** The user sets on disk; no folder gives none, and a failure keeps what was found. */
export async function scanUserSets(deps: CinematicScanDeps): Promise<CinematicSets> {
  const sets: CinematicSets = new Map();
  try {
    const root = `${(await deps.appDataDir()).replace(/[\\/]+$/, "")}/cinematic`;
    for (const set of await deps.readDir(root)) {
      if (!set.isDirectory) continue;
      for (const stage of await deps.readDir(`${root}/${set.name}`)) {
        const m = /^stage(\d+)$/i.exec(stage.name);
        if (!stage.isDirectory || !m) continue;
        const folder = `${root}/${set.name}/${stage.name}`;
        const images = (await deps.readDir(folder)).filter((f) => f.isFile && IMAGE_FILE.test(f.name)).map((f) => deps.fileUrl(`${folder}/${f.name}`));
        if (images.length === 0) continue;
        const stages = sets.get(set.name) ?? new Map<number, string[]>();
        stages.set(Number(m[1]), images);
        sets.set(set.name, stages);
      }
    }
  } catch {
    // No folder, or it went away while being read.
  }
  return sets;
}

export const FIRST_STAGE_MS = 800;
export const STAGE_GAP_MS = 3000;
export const FADE_IN_MS = 1200;
export const DRIFT_MS = 15000;
export const FADE_OUT_MS = 800;

const MOVES = [
  { s: [1.0, 1.15], x: [0, -1], y: [0, -0.5] },
  { s: [1.05, 1.18], x: [0.5, -0.5], y: [-1, 1.5] },
  { s: [1.0, 1.25], x: [0, 0], y: [-1, 2] },
  { s: [1.02, 1.12], x: [-0.5, 0.5], y: [0.5, -1] },
];

export interface StageLook {
  index: number;
  opacity: number;
  scale: number;
  /** Translation in percent of the image. */
  x: number;
  y: number;
}

/** What shows `elapsed` ms after activation: every stage that has appeared, fading in and drifting. */
export function cinematicLooks(elapsed: number, stageCount: number): StageLook[] {
  const looks: StageLook[] = [];
  for (let i = 0; i < stageCount; i++) {
    const since = elapsed - (FIRST_STAGE_MS + i * STAGE_GAP_MS);
    if (since < 0) break;
    const f = Math.min(1, since / DRIFT_MS);
    const move = MOVES[i % MOVES.length];
    const lerp = ([a, b]: number[]) => a + (b - a) * f;
    looks.push({ index: i, opacity: Math.min(1, since / FADE_IN_MS), scale: lerp(move.s), x: lerp(move.x), y: lerp(move.y) });
  }
  return looks;
}
