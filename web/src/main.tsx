import "./styles.css";
import { connectionNotice } from "./entry/connectionNotice";
import { startWindow } from "./entry/startWindow";
import { silenceConsole, wantsDebugConsole } from "./entry/windowRole";

declare global {
  interface Window {
    /** Opens the IPC latency test window; for use from the developer console. */
    __openIpcTest?: () => Promise<void>;
    /** Mounts the game canvas on a generated level into `host`; for browser checks. */
    __mountGameCanvasTest?: (host: HTMLElement, extraTiles?: [number, number, number][]) => Promise<import("./views/game/testMount").GameCanvasTest>;
    /** Draws a generated world (floor chunks, objects, two vehicles) into `host`; for pixel checks. */
    __buildTestZoneArchive?: () => Promise<number[]>;
    __mountZoneCanvasTest?: (host: HTMLElement, folder: string) => Promise<import("./views/game/zoneTestMount").ZoneCanvasTest>;
    __mountWorldRenderTest?: (host: HTMLElement, tilesW?: number, tilesH?: number, gpuBake?: boolean) => Promise<import("./render/world/worldTestMount").WorldRenderTest>;
    /** The scripted simulation run's per-tick hash, to compare with the one recorded in the tests. */
    __simGoldenRun?: (ticks: number, bodies: number, seed: number) => Promise<string>;
    /** A client session over the page's network controller; for browser checks against a zone. */
    __mountNetSessionTest?: () => Promise<import("./net/sessionTestMount").NetSessionTest>;
    /** A connected game canvas with a client session, for a fight between two pages through a zone. */
    __mountFightTest?: (host: HTMLElement, setup: import("./views/game/fightTestMount").FightSetup) => Promise<import("./views/game/fightTestMount").FightTest>;
  }
}

async function boot(): Promise<void> {
  if (wantsDebugConsole(location.search)) {
    try {
      (await import("./debug/devConsole")).initDevConsole();
    } catch (err) {
      console.error("[Entry] developer console unavailable:", err);
    }
  }
  silenceConsole(console);
  import("./ipc/transport")
    .then(({ transport }) => transport().watchConnection(connectionNotice(document)))
    .catch((err) => console.error("[Entry] connection watch unavailable:", err));
  await startWindow({
    search: location.search,
    rootElement: document.getElementById("root")!,
    loaders: {
      main: () => import("./roots/App"),
      ipctest: () => import("./views/ipc-latency/IpcLatencyTest"),
    },
    loadEmit: async () => (await import("./ipc/transport")).emit,
    beforeRoot: (role) => {
      if (role === "main") {
        window.__openIpcTest = async () => (await import("./windows/windows")).openIpcTest();
        window.__mountGameCanvasTest = async (host, extraTiles) => (await import("./views/game/testMount")).mountGameCanvasTest(host, extraTiles);
        window.__buildTestZoneArchive = async () => (await import("./views/game/zoneTestMount")).buildTestZoneArchive();
        window.__mountZoneCanvasTest = async (host, folder) => (await import("./views/game/zoneTestMount")).mountZoneCanvasTest(host, folder);
        window.__mountWorldRenderTest = async (host, w, h, gpu) => (await import("./render/world/worldTestMount")).mountWorldRenderTest(host, w, h, gpu);
        window.__simGoldenRun = async (ticks, bodies, seed) => (await import("./game/simulation")).goldenRun(ticks, bodies, seed);
        window.__mountNetSessionTest = async () => (await import("./net/sessionTestMount")).mountNetSessionTest();
        window.__mountFightTest = async (host, setup) => (await import("./views/game/fightTestMount")).mountFightTest(host, setup);
      } else if (role === "palette" || role === "minimap") {
        import("./windows/windows")
          .then((w) => w.watchOwnPopoutClose(role))
          .catch((err) => console.error(`[PaletteSync] ${role} window close handling unavailable:`, err));
      }
    },
  });
}

void boot();
