// @vitest-environment node
import { expect, it, vi } from "vitest";
import { gameInstallPath, pushInstallPath, type InstallPathDeps } from "./gameInstallPath";

const deps = (settings: string, stored: string | null, detected: string | null | Error) => ({
  fromSettings: () => settings,
  fromStorage: () => stored,
  invoke: vi.fn(async (cmd: string) => {
    if (detected instanceof Error) throw detected;
    if (cmd === "net_set_morvask_path" && detected === "refuse") throw new Error("locked");
    return detected;
  }) as InstallPathDeps["invoke"],
  warn: vi.fn((_text: string, _err: unknown) => undefined),
});

it.each([
  ["the settings store first", deps("C:/a", "C:/b", "C:/c"), "C:/a"],
  ["the stored key next", deps("", "C:/b", "C:/c"), "C:/b"],
  ["the detection last", deps("", null, "C:/c"), "C:/c"],
  ["none when detection fails", deps("", null, new Error("no steam")), ""],
])("takes the install path from %s", async (_, d, path) => {
  expect(await gameInstallPath(d)).toBe(path);
});

it("pushes the path to the network layer and only warns when that fails", async () => {
  const d = deps("", null, "refuse");
  await pushInstallPath("C:/game", d);
  expect(d.invoke).toHaveBeenCalledWith("net_set_morvask_path", { path: "C:/game" });
  expect(d.warn).toHaveBeenCalledWith("[morvaskPath] Could not set morvask path:", expect.any(Error));
});
