// @vitest-environment node
import { describe, expect, it } from "vitest";
import { BUILT_IN_SETS, cinematicLooks, cinematicStagesFor, scanUserSets, type CinematicScanDeps } from "./cinematicSets";

const tree: Record<string, { name: string; isDirectory: boolean; isFile: boolean }[]> = {
  "/data/cinematic": [{ name: "ctf", isDirectory: true, isFile: false }, { name: "notes.txt", isDirectory: false, isFile: true }],
  "/data/cinematic/ctf": [{ name: "stage1", isDirectory: true, isFile: false }, { name: "extras", isDirectory: true, isFile: false }],
  "/data/cinematic/ctf/stage1": [
    { name: "A.PNG", isDirectory: false, isFile: true }, { name: "b.webp", isDirectory: false, isFile: true },
    { name: "c.gif", isDirectory: false, isFile: true }, { name: "d.JPeg", isDirectory: false, isFile: true },
  ],
};
const deps: CinematicScanDeps = {
  appDataDir: async () => "/data/",
  readDir: async (p) => { const e = tree[p]; if (!e) throw new Error("no such folder"); return e; },
  fileUrl: (p) => `asset:${p}`,
};

describe("cinematic loading screen", () => {
  it("uses a user set named after the zone file, else the default stages", async () => {
    const user = await scanUserSets(deps);
    expect(cinematicStagesFor("C:\\zones\\ctf.cfg", BUILT_IN_SETS, user)).toEqual([
      { stage: 1, images: ["asset:/data/cinematic/ctf/stage1/A.PNG", "asset:/data/cinematic/ctf/stage1/b.webp", "asset:/data/cinematic/ctf/stage1/d.JPeg"] },
    ]);
    expect(cinematicStagesFor("/zones/duel.cfg", BUILT_IN_SETS, user).map((s) => [s.stage, s.images.length])).toEqual([[1, 2], [2, 2], [3, 2]]);
    expect(await scanUserSets({ ...deps, appDataDir: async () => "/missing" })).toEqual(new Map());
  });

  it("shows stage 0 at 800 ms and each next 3000 ms later, fading in over 1200 ms and drifting for 15 s", () => {
    expect(cinematicLooks(799, 3)).toEqual([]);
    expect(cinematicLooks(1400, 3)).toEqual([{ index: 0, opacity: 0.5, scale: 1.0 + 0.15 * (600 / 15000), x: -600 / 15000, y: -0.5 * (600 / 15000) }]);
    const late = cinematicLooks(800 + 3000 + 15000, 3);
    expect(late.map((l) => l.index)).toEqual([0, 1, 2]);
    expect(late[0]).toMatchObject({ opacity: 1, scale: 1.15, x: -1, y: -0.5 });
    expect(late[1].scale).toBeCloseTo(1.18);
    expect(cinematicLooks(100000, 5)[4]).toMatchObject({ scale: 1.15 });
  });
});
