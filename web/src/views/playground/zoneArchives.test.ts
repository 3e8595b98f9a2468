import { describe, expect, it } from "vitest";
import { sharedArchiveFolders } from "./zoneArchives";

describe("shared archive folders", () => {
  it.each<[string, string, string, string | Error, string[]]>([
    ["install, archive folder, asset pack", "/game", "/maps", "/data/assets", ["/game", "/maps", "/data/assets"]],
    ["blanks and repeats left out", "", "/game ", "/game", ["/game"]],
    ["a failed look-up adds nothing", "/game", "", new Error("assets not installed"), ["/game"]],
  ])("%s", async (_, install, archive, pack, want) => {
    const folders = await sharedArchiveFolders({
      installPath: async () => install,
      archiveFolder: () => archive,
      assetPackFolder: async () => {
        if (pack instanceof Error) throw pack;
        return pack;
      },
    });
    expect(folders).toEqual(want);
  });
});
