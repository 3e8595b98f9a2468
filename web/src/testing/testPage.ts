// The test-only page: offers every test mount on `window` for the end-to-end suites.
import "../styles.css";

declare global {
  interface Window {
    /** Opens the IPC latency test window. */
    __openIpcTest?: () => Promise<void>;
    /** Mounts the game canvas on a generated level into `host`. */
    __mountGameCanvasTest?: (host: HTMLElement, extraTiles?: [number, number, number][]) => Promise<import("./gameCanvasMount").GameCanvasTest>;
    /** Draws a generated world (floor chunks, objects, two vehicles) into `host`; for pixel checks. */
    __buildTestZoneArchive?: () => Promise<number[]>;
    __mountZoneCanvasTest?: (host: HTMLElement, folder: string) => Promise<import("./zoneCanvasMount").ZoneCanvasTest>;
    __mountWorldRenderTest?: (host: HTMLElement, tilesW?: number, tilesH?: number, gpuBake?: boolean) => Promise<import("./worldRenderMount").WorldRenderTest>;
    /** The scripted simulation run's per-tick hash, to compare with the one recorded in the tests. */
    __simGoldenRun?: (ticks: number, bodies: number, seed: number) => Promise<string>;
    /** The seeded offline fight of four AI bots: its running hash and the samples kept along the way. */
    __botFightRun?: () => Promise<{ hash: number; samples: number[]; shots: number }>;
    /** The scripted map-editor play-mode run: its running hash and the samples kept along the way. */
    __mapPlayGoldenRun?: (sampleEvery?: number, traceFrame?: number) => Promise<{ hash: number; samples: number[]; shots: number; warps: number; trace: number[] }>;
    /** A client session over the page's network controller; for checks against a zone. */
    __mountNetSessionTest?: () => Promise<import("./netSessionMount").NetSessionTest>;
    /** A connected game canvas with a client session, for a fight between two pages through a zone. */
    /** A bot protocol client over the UDP bridge and the remote handle on the bot-host window. */
    __mountBotHostTest?: () => Promise<import("./botHostMount").BotHostTest>;
    /** Datagrams per second through bot sockets, the worker relay and the bridge to an echo peer. */
    __runBotRelayBench?: (addr: string, clients: number, seconds: number, batch: number) => Promise<number>;
    /** The sprite programs drawn and read back beside their JS formulas. */
    __mountSpriteShadersTest?: (host: HTMLElement, preference?: "webgl" | "webgpu") => Promise<import("./spriteShadersMount").SpriteShadersTest>;
    __mountFightTest?: (host: HTMLElement, setup: import("./fightMount").FightSetup) => Promise<import("./fightMount").FightTest>;
    /** The page's HD settings store. */
    __hdSettingsStore?: () => Promise<typeof import("../stores/hdSettingsStore").hdSettingsStore>;
    /** HD sprite services (HSV filter, atlas bake and load) on the game renderer. */
    __mountHdSpritesTest?: (host: HTMLElement) => Promise<import("./hdSpritesMount").HdSpritesTest>;
    /** The map editor's canvas on a generated map, for panning and opening benchmarks. */
    __mountMapEditorBench?: (host: HTMLElement, objects: number, tiles: number) => Promise<import("./mapEditorMount").MapEditorBench>;
    /** The level canvas's scene on a generated 2048 x 2048 level, for the panning benchmark. */
    __mountLevelCanvasBench?: (host: HTMLElement) => Promise<import("./levelCanvasMount").LevelCanvasBench>;
    /** Brush strokes per second on a 2048 x 2048 texture on one path of the blending tools. */
    __runBrushBench?: (path: import("../views/converter/brushPaths").BrushPath, strokes: number, side?: number) => ReturnType<typeof import("./brushBench").runBrushBench>;
  }
}

window.__openIpcTest = async () => (await import("../windows/windows")).openIpcTest();
window.__mountGameCanvasTest = async (host, extraTiles) => (await import("./gameCanvasMount")).mountGameCanvasTest(host, extraTiles);
window.__buildTestZoneArchive = async () => (await import("./zoneCanvasMount")).buildTestZoneArchive();
window.__mountZoneCanvasTest = async (host, folder) => (await import("./zoneCanvasMount")).mountZoneCanvasTest(host, folder);
window.__mountLevelCanvasBench = async (host) => (await import("./levelCanvasMount")).mountLevelCanvasBench(host);
window.__mountWorldRenderTest = async (host, w, h, gpu) => (await import("./worldRenderMount")).mountWorldRenderTest(host, w, h, gpu);
window.__simGoldenRun = async (ticks, bodies, seed) => (await import("../game/simulation")).goldenRun(ticks, bodies, seed);
window.__botFightRun = async () => {
  const run = (await import("./botFight")).runFight();
  return { hash: run.hash, samples: run.samples, shots: run.shots };
};
window.__mapPlayGoldenRun = async (sampleEvery, traceFrame) => {
  const run = (await import("./mapPlayGolden")).runPlayGolden(sampleEvery, traceFrame);
  return { hash: run.hash, samples: run.samples, shots: run.shots, warps: run.warps, trace: run.trace };
};
window.__mountNetSessionTest = async () => (await import("./netSessionMount")).mountNetSessionTest();
window.__mountFightTest = async (host, setup) => (await import("./fightMount")).mountFightTest(host, setup);
window.__hdSettingsStore = async () => (await import("../stores/hdSettingsStore")).hdSettingsStore;
window.__mountHdSpritesTest = async (host) => (await import("./hdSpritesMount")).mountHdSpritesTest(host);
window.__mountBotHostTest = async () => (await import("./botHostMount")).mountBotHostTest();
window.__runBotRelayBench = async (addr, clients, seconds, batch) => (await import("./botRelayBench")).runBotRelayBench(addr, clients, seconds, batch);
window.__mountSpriteShadersTest = async (host, preference) => (await import("./spriteShadersMount")).mountSpriteShadersTest(host, preference);
window.__mountMapEditorBench = async (host, objects, tiles) => (await import("./mapEditorMount")).mountMapEditorBench(host, objects, tiles);
window.__runBrushBench = async (path, strokes, side) => (await import("./brushBench")).runBrushBench(path, strokes, side);
