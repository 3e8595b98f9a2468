import "./styles.css";
import { connectionNotice } from "./entry/connectionNotice";
import { startWindow } from "./entry/startWindow";
import { silenceConsole, wantsDebugConsole } from "./entry/windowRole";

declare global {
  interface Window {
    /** Opens the IPC latency test window; for use from the developer console. */
    __openIpcTest?: () => Promise<void>;
    /** Mounts the game canvas on a generated level into `host`; for browser checks. */
    __mountGameCanvasTest?: (host: HTMLElement, extraTiles?: [number, number, number][]) => Promise<import("./testing/gameCanvasMount").GameCanvasTest>;
    /** Draws a generated world (floor chunks, objects, two vehicles) into `host`; for pixel checks. */
    __buildTestZoneArchive?: () => Promise<number[]>;
    __mountZoneCanvasTest?: (host: HTMLElement, folder: string) => Promise<import("./testing/zoneCanvasMount").ZoneCanvasTest>;
    __mountWorldRenderTest?: (host: HTMLElement, tilesW?: number, tilesH?: number, gpuBake?: boolean) => Promise<import("./testing/worldRenderMount").WorldRenderTest>;
    /** The scripted simulation run's per-tick hash, to compare with the one recorded in the tests. */
    __simGoldenRun?: (ticks: number, bodies: number, seed: number) => Promise<string>;
    /** A client session over the page's network controller; for browser checks against a zone. */
    __mountNetSessionTest?: () => Promise<import("./testing/netSessionMount").NetSessionTest>;
    /** A connected game canvas with a client session, for a fight between two pages through a zone. */
    __mountFightTest?: (host: HTMLElement, setup: import("./testing/fightMount").FightSetup) => Promise<import("./testing/fightMount").FightTest>;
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
        window.__mountGameCanvasTest = async (host, extraTiles) => (await import("./testing/gameCanvasMount")).mountGameCanvasTest(host, extraTiles);
        window.__buildTestZoneArchive = async () => (await import("./testing/zoneCanvasMount")).buildTestZoneArchive();
        window.__mountZoneCanvasTest = async (host, folder) => (await import("./testing/zoneCanvasMount")).mountZoneCanvasTest(host, folder);
        window.__mountWorldRenderTest = async (host, w, h, gpu) => (await import("./testing/worldRenderMount")).mountWorldRenderTest(host, w, h, gpu);
        window.__simGoldenRun = async (ticks, bodies, seed) => (await import("./game/simulation")).goldenRun(ticks, bodies, seed);
        window.__mountNetSessionTest = async () => (await import("./testing/netSessionMount")).mountNetSessionTest();
        window.__mountFightTest = async (host, setup) => (await import("./testing/fightMount")).mountFightTest(host, setup);
      } else if (role === "palette" || role === "minimap") {
        import("./windows/windows")
          .then((w) => w.watchOwnPopoutClose(role))
          .catch((err) => console.error(`[PaletteSync] ${role} window close handling unavailable:`, err));
      }
    },
  });
}

void boot();
