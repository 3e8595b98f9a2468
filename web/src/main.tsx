import "./styles.css";
import { connectionNotice } from "./entry/connectionNotice";
import { startWindow } from "./entry/startWindow";
import { silenceConsole, wantsDebugConsole } from "./entry/windowRole";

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
      bothost: () => import("./roots/BotHostRunner"),
      botinspect: () => import("./roots/BotInspectorStandalone"),
      palette: () => import("./roots/PaletteOnlyView"),
      minimap: () => import("./roots/MinimapOnlyView"),
    },
    loadEmit: async () => (await import("./ipc/transport")).emit,
    beforeRoot: (role) => {
      if (role === "palette" || role === "minimap") {
        import("./windows/windows")
          .then((w) => w.watchOwnPopoutClose(role))
          .catch((err) => console.error(`[PaletteSync] ${role} window close handling unavailable:`, err));
      }
    },
  });
}

void boot();
