import { beforeEach, describe, expect, it, vi } from "vitest";

const invoke = vi.fn();
vi.mock("./transport", () => ({ invoke: (...args: unknown[]) => invoke(...args), listen: vi.fn() }));

const { desktopBackend } = await import("./desktopBackend");
const { getPlatformAsync, isWebPlatform } = await import("./platform");

beforeEach(() => {
  invoke.mockReset();
});

function le32(...words: number[]): number[] {
  return words.flatMap((w) => [w & 0xff, (w >>> 8) & 0xff, (w >>> 16) & 0xff, (w >>> 24) & 0xff]);
}

describe("desktopBackend", () => {
  it("decodes the batch answer and passes the requests unchanged", async () => {
    const requests = [
      { blo_path: "/g/a.blo", entry_name: "x.zpk", index: 0 },
      { blo_path: "/g/a.blo", entry_name: "gone.zpk", index: 1 },
    ];
    const err = [...new TextEncoder().encode("missing")];
    invoke.mockResolvedValueOnce(
      new Uint8Array([...le32(2, 0, 2), 0xaa, 0xbb, ...le32(1, (0x80000000 | err.length) >>> 0), ...err]).buffer,
    );
    const results = await desktopBackend.extractBloEntriesBatch(requests);
    expect(invoke).toHaveBeenCalledWith("extract_blo_entries_batch_binary", { requests });
    expect(results).toEqual([
      { index: 0, success: true, data: new Uint8Array([0xaa, 0xbb]), error: null },
      { index: 1, success: false, data: null, error: "missing" },
    ]);
  });

  it("names each command and its arguments as the back end expects", async () => {
    invoke.mockResolvedValue(new ArrayBuffer(2));
    await desktopBackend.extractBloEntry("/g/a.blo", "x.zpk");
    await desktopBackend.readBinaryFile("/g/a.lvl");
    invoke.mockResolvedValue([]);
    await desktopBackend.scanBloDirectory("/g");
    invoke.mockResolvedValue(true);
    await desktopBackend.fileExists("/g/a.lvl");
    expect(invoke.mock.calls).toEqual([
      ["extract_blo_entry_binary", { bloPath: "/g/a.blo", entryName: "x.zpk" }],
      ["read_file_bytes", { path: "/g/a.lvl" }],
      ["scan_blo_directory", { path: "/g" }],
      ["file_exists", { path: "/g/a.lvl" }],
    ]);
  });

  it("joins path parts pair by pair, left to right", async () => {
    invoke.mockImplementation(async (_cmd: string, args: { paths: string[] }) => args.paths.join("/"));
    expect(await desktopBackend.joinPath("/g", "maps", "a.lvl")).toBe("/g/maps/a.lvl");
    expect(invoke.mock.calls.map((c) => c[1])).toEqual([{ paths: ["/g", "maps"] }, { paths: ["/g/maps", "a.lvl"] }]);
  });

  it("passes a rejection's text through unchanged", async () => {
    invoke.mockRejectedValueOnce("Failed to read file: No such file or directory (os error 2)");
    await expect(desktopBackend.readBinaryFile("/nope")).rejects.toBe(
      "Failed to read file: No such file or directory (os error 2)",
    );
  });
});

describe("platform selector", () => {
  it("loads desktopBackend once for concurrent first calls", async () => {
    const [a, b] = await Promise.all([getPlatformAsync(), getPlatformAsync()]);
    expect(a).toBe(desktopBackend);
    expect(b).toBe(a);
    expect(a.isWeb).toBe(false);
    expect(isWebPlatform).toBe(false);
  });
});
