import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { AssetDownloadProgress } from "../../stores/assetPackStore";
import type { HdPackDeps } from "./hdPack";

vi.mock("../../render/gpu/hdSpriteManager", () => ({ hdSpriteManager: () => ({ retryFailed() {}, requestAll() {} }) }));
vi.mock("../../ipc/transport", () => ({ invoke: async () => null, listen: async () => () => undefined }));

const { downloadHdPack, hdPackMissing } = await import("./hdPack");
const { HdPackBlock } = await import("./HdPackBlock");

afterEach(cleanup);

function fakeDeps(answers: Record<string, (args?: Record<string, unknown>) => unknown>, hdOn = true) {
  const calls: string[] = [];
  let handler: ((e: { payload: AssetDownloadProgress }) => void) | null = null;
  let listening = 0;
  const deps: HdPackDeps = {
    invoke: (async (cmd: string, args?: Record<string, unknown>) => {
      calls.push(`${cmd} ${JSON.stringify(args ?? {})}`);
      const answer = answers[cmd];
      if (!answer) throw new Error(`unexpected ${cmd}`);
      return answer(args);
    }) as HdPackDeps["invoke"],
    listen: (async (_event: string, h: (e: { payload: AssetDownloadProgress }) => void) => {
      listening++;
      handler = h;
      return () => {
        listening--;
        handler = null;
      };
    }) as HdPackDeps["listen"],
    sprites: { retryFailed: () => calls.push("retryFailed"), requestAll: () => calls.push("requestAll") },
    hdDisplayOn: () => hdOn,
  };
  return { deps, calls, emit: (p: AssetDownloadProgress) => handler?.({ payload: p }), listening: () => listening };
}

const progress = (phase: string, percentage: number | null): AssetDownloadProgress => ({ phase, current: 1, total: 2, percentage });

describe("HD pack download", () => {
  it("looks up the release asset, downloads it, then retries the failed sets and loads all while HD is on", async () => {
    for (const hdOn of [true, false]) {
      const f = fakeDeps({ get_github_release_asset_url: () => "https://dl/hd.zip", download_hd_assets: () => "/data/assets/hd" }, hdOn);
      const seen: string[] = [];
      await downloadHdPack(f.deps, (p) => seen.push(p.phase));
      expect(f.calls).toEqual([
        'get_github_release_asset_url {"assetName":"hd-assets","releaseTag":"hd-assets-v1","releaseRepo":"delvikrun0/morvask-zpk-assets"}',
        'download_hd_assets {"downloadUrl":"https://dl/hd.zip"}',
        "retryFailed",
        ...(hdOn ? ["requestAll"] : []),
      ]);
      expect(f.listening()).toBe(0);
    }
  });

  it("removes the listener and leaves the sprite sets alone when the download fails", async () => {
    const f = fakeDeps({
      get_github_release_asset_url: () => "https://dl/hd.zip",
      download_hd_assets: () => {
        throw new Error("Download failed: 404");
      },
    });
    await expect(downloadHdPack(f.deps, () => {})).rejects.toThrow("Download failed: 404");
    expect(f.listening()).toBe(0);
    expect(f.calls).not.toContain("retryFailed");
  });

  it("is offered when the check says not installed or fails", async () => {
    const cases: [() => unknown, boolean][] = [
      [() => ({ installed: true, path: "/a", version: "1" }), false],
      [() => ({ installed: false, path: null, version: null }), true],
      [() => {
        throw new Error("no data folder");
      }, true],
    ];
    for (const [answer, missing] of cases) {
      expect(await hdPackMissing(fakeDeps({ check_hd_assets_installed: answer }).deps.invoke)).toBe(missing);
    }
  });
});

describe("HD Character Pack block", () => {
  it("shows progress while downloading, the error and the button again after a failure, and hides after success", async () => {
    let fail = true;
    let release: () => void = () => {};
    const f = fakeDeps({
      check_hd_assets_installed: () => ({ installed: false, path: null, version: null }),
      get_github_release_asset_url: () => "https://dl/hd.zip",
      download_hd_assets: () =>
        new Promise((resolve, reject) => {
          release = () => (fail ? reject(new Error("Extraction failed: disk full")) : resolve("/hd"));
        }),
    });
    const deps = () => f.deps;
    render(<HdPackBlock deps={deps} />);
    const button = await screen.findByRole("button", { name: "Download HD pack (~254 MB)" });
    expect(screen.getByText("HD soldier/class models aren't installed — the HD toggle falls back to classic sprites.")).toBeTruthy();

    fireEvent.click(button);
    await screen.findByText("Starting…");
    await act(async () => f.emit(progress("Downloading HD assets...", 42.6)));
    expect(screen.getByText("Downloading HD assets...")).toBeTruthy();
    expect(screen.getByRole("progressbar").getAttribute("aria-valuenow")).toBe("43");
    await act(async () => release());
    await screen.findByText("Extraction failed: disk full");
    expect(f.listening()).toBe(0);

    fail = false;
    fireEvent.click(screen.getByRole("button", { name: "Download HD pack (~254 MB)" }));
    await screen.findByText("Starting…");
    await act(async () => release());
    expect(screen.queryByTestId("hd-character-pack")).toBeNull();
  });

  it("shows nothing while the pack is installed", async () => {
    const f = fakeDeps({ check_hd_assets_installed: () => ({ installed: true, path: "/hd", version: "1" }) });
    render(<HdPackBlock deps={() => f.deps} />);
    await act(async () => {});
    expect(screen.queryByTestId("hd-character-pack")).toBeNull();
  });
});
