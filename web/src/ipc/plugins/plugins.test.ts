import { afterEach, describe, expect, it } from "vitest";
import { setTransport, Transport, type TransportEnv } from "../transport";
import { AppWindow } from "./window";
import { toBase64, writeFile } from "./fs";
import { check, type DownloadEvent } from "./updater";

interface Call {
  cmd: string;
  args: Record<string, unknown>;
}

// A back end in memory: answers calls with `reply` and lets tests push events.
function fakeBackend(reply: (call: Call) => unknown) {
  const calls: Call[] = [];
  let transportRef: Transport;
  const env: TransportEnv = {
    kind: "native",
    ipcBase: "ipc://localhost",
    assetBase: "asset://localhost",
    token: "",
    label: "palette",
    fetch: (async (url: string, init: RequestInit) => {
      const cmd = decodeURIComponent(url.split("/").pop()!);
      const call = { cmd, args: JSON.parse(init.body as string) };
      calls.push(call);
      return new Response(JSON.stringify(reply(call) ?? null), {
        status: 200,
        headers: { "Content-Type": "application/json" },
      });
    }) as unknown as typeof fetch,
  };
  transportRef = new Transport(env);
  setTransport(transportRef);
  return {
    calls,
    push: (event: string, payload: unknown) => transportRef.deliver({ event, payload }),
  };
}

afterEach(() => setTransport(null));

describe("window plugin", () => {
  it("a prevented close request keeps the window and can be answered later", async () => {
    const backend = fakeBackend(() => null);
    const win = AppWindow.current();
    let prevent = true;
    await win.onCloseRequested((e) => {
      if (prevent) e.preventDefault();
    });
    backend.push("window-close-requested", { label: "palette" });
    await new Promise((r) => setTimeout(r, 0));
    expect(backend.calls.map((c) => c.cmd)).not.toContain("plugin:window|destroy");

    prevent = false;
    backend.push("window-close-requested", { label: "other" });
    backend.push("window-close-requested", { label: "palette" });
    await new Promise((r) => setTimeout(r, 0));
    const destroys = backend.calls.filter((c) => c.cmd === "plugin:window|destroy");
    expect(destroys).toEqual([{ cmd: "plugin:window|destroy", args: { label: "palette" } }]);
  });

  it("create resolves on the created notification and rejects with the failure text", async () => {
    const backend = fakeBackend((call) => {
      if (call.cmd === "plugin:webview|create_webview_window") {
        const label = (call.args.options as { label: string }).label;
        queueMicrotask(() =>
          label === "bad"
            ? backend.push("window-creation-failed", { label, error: "no room" })
            : backend.push("window-created", { label }),
        );
      }
      return null;
    });
    const made = await AppWindow.create("minimap", { url: "/?window=minimap", width: 350, height: 350 });
    expect(made.label).toBe("minimap");
    const create = backend.calls.find((c) => c.cmd === "plugin:webview|create_webview_window")!;
    expect(create.args).toEqual({ options: { url: "/?window=minimap", width: 350, height: 350, label: "minimap" } });
    await expect(AppWindow.create("bad")).rejects.toBe("no room");
  });
});

describe("fs plugin", () => {
  it("sends bytes as base64", async () => {
    const backend = fakeBackend(() => null);
    await writeFile("/tmp/x.bin", new Uint8Array([0, 255, 16]));
    expect(backend.calls[0]).toEqual({
      cmd: "plugin:fs|write_file",
      args: { path: "/tmp/x.bin", data: "AP8Q", append: false },
    });
    expect(toBase64(new Uint8Array(70000).fill(65)).length).toBe(93336);
  });
});

describe("updater plugin", () => {
  it("passes the download's events on while it runs and stops listening after it, failed or not", async () => {
    let fail = false;
    const backend = fakeBackend((call) => {
      if (call.cmd === "plugin:updater|check") return { rid: 4, currentVersion: "1.9.10", version: "1.9.11", date: null, body: "" };
      if (call.cmd === "plugin:updater|download_and_install") {
        backend.push("updater-download", { event: "Started", data: { contentLength: 10 } });
        if (fail) throw new Error("refused");
      }
      return null;
    });
    const update = await check();
    expect(update?.version).toBe("1.9.11");
    const seen: DownloadEvent[] = [];
    await update!.downloadAndInstall((e) => seen.push(e));
    await new Promise((r) => setTimeout(r, 0));
    expect(seen).toEqual([{ event: "Started", data: { contentLength: 10 } }]);
    expect(backend.calls.find((c) => c.cmd === "plugin:updater|download_and_install")?.args).toEqual({ rid: 4 });

    fail = true;
    await update!.downloadAndInstall((e) => seen.push(e)).catch(() => {});
    await new Promise((r) => setTimeout(r, 0));
    const listens = backend.calls.filter((c) => c.cmd === "plugin:event|listen").length;
    const unlistens = backend.calls.filter((c) => c.cmd === "plugin:event|unlisten").length;
    expect(unlistens).toBe(listens);
    backend.push("updater-download", { event: "Finished", data: {} });
    expect(seen.filter((e) => e.event === "Finished")).toEqual([]);
  });
});
