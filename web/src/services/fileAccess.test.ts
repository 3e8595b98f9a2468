// @vitest-environment node
import { beforeEach, describe, expect, it, vi } from "vitest";

const extractBloEntry = vi.fn();
vi.mock("../ipc/platform", () => ({
  isWebPlatform: false,
  getPlatformAsync: async () => ({ extractBloEntry }),
}));
const dialogOpen = vi.fn();
vi.mock("../ipc/plugins/dialog", () => ({ open: (o: unknown) => dialogOpen(o) }));

const { extractBloEntryChecked, pickOpenFile, fileExistsInSession } = await import("./fileAccess");

beforeEach(() => extractBloEntry.mockReset());

describe("extractBloEntryChecked", () => {
  it.each(["C:\\game\\None.BLO", "/g/none", "/g/.blo", "/g/"])("refuses %s without calling the back end", async (path) => {
    await expect(extractBloEntryChecked(path, "a.zpk")).rejects.toThrow(`Invalid BLO reference: '${path}'`);
    expect(extractBloEntry).not.toHaveBeenCalled();
  });

  it("passes the entry through and refuses an empty answer", async () => {
    extractBloEntry.mockResolvedValueOnce(Uint8Array.from([1, 2]));
    expect(Array.from(await extractBloEntryChecked("/g/o_doors.blo", "Metac.zpk"))).toEqual([1, 2]);
    expect(extractBloEntry).toHaveBeenCalledWith("/g/o_doors.blo", "Metac.zpk");
    extractBloEntry.mockResolvedValueOnce(new Uint8Array(0));
    await expect(extractBloEntryChecked("/g/o.blo", "x.zpk")).rejects.toThrow("Failed to extract 'x.zpk' from '/g/o.blo'");
  });
});

describe("pickers", () => {
  it("offers one filter named after filterName, else Files", async () => {
    dialogOpen.mockResolvedValue("/x.lvl");
    expect(await pickOpenFile({ title: "Open", extensions: ["lvl", "map"] })).toBe("/x.lvl");
    expect(dialogOpen).toHaveBeenCalledWith({ title: "Open", defaultPath: undefined, filters: [{ name: "Files", extensions: ["lvl", "map"] }] });
    await pickOpenFile({ filterName: "Levels", extensions: ["lvl"] });
    expect(dialogOpen).toHaveBeenLastCalledWith(expect.objectContaining({ filters: [{ name: "Levels", extensions: ["lvl"] }] }));
    expect(fileExistsInSession("/x")).toBe(false);
  });
});
