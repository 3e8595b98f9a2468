import { describe, expect, it } from "vitest";
import { sidebarSections, sidebarVisible } from "./navigation";
import { syncToasts, toastTopRem } from "./toastQueue";

describe("sidebar", () => {
  it.each([
    { advanced: false, view: "home", full: false, shown: false },
    { advanced: false, view: "settings", full: false, shown: false },
    { advanced: false, view: "playground", full: false, shown: false },
    { advanced: false, view: "admin", full: false, shown: false },
    { advanced: false, view: "library", full: false, shown: true },
    { advanced: false, view: "unknown-view", full: false, shown: true },
    { advanced: true, view: "home", full: false, shown: true },
    { advanced: true, view: "playground", full: true, shown: false },
    { advanced: false, view: "library", full: true, shown: false },
  ])("advanced=$advanced on $view (full screen $full): shown=$shown", ({ advanced, view, full, shown }) => {
    expect(sidebarVisible(advanced, view, full)).toBe(shown);
  });

  it("lists three entries in simple mode and the three groups in advanced mode", () => {
    expect(sidebarSections(false, true).flatMap((s) => s.entries.map((e) => e.id))).toEqual([
      "home",
      "playground",
      "settings",
    ]);
    const advanced = sidebarSections(true, false);
    expect(advanced.map((s) => s.heading)).toEqual([null, "Develop", "Legacy Tools"]);
    expect(advanced[0].entries.map((e) => e.id)).toEqual(["home", "playground", "settings"]);
    expect(advanced[1].entries.map((e) => e.id)).toEqual([
      "ai-director",
      "converter",
      "ai-generator",
      "image-tools",
      "batch",
      "asset-mapping",
      "light-lab",
      "char-lab",
    ]);
    expect(advanced[2].entries).toHaveLength(8);
    expect(sidebarSections(true, true)[0].entries.map((e) => e.id)).toContain("admin");
  });
});

describe("toasts", () => {
  it("stacks two errors and one success at 4, 9 and 14 rem", () => {
    expect([0, 1, 2].map(toastTopRem)).toEqual([4, 9, 14]);
  });

  it("keeps identities of surviving entries, duplicates included", () => {
    let id = 0;
    const next = () => ++id;
    const first = syncToasts([], ["a", "b", "a"], next);
    expect(first.map((t) => t.id)).toEqual([1, 2, 3]);
    const afterRemoval = syncToasts(first, ["b", "a"], next);
    expect(afterRemoval.map((t) => t.id)).toEqual([2, 3]);
    const afterAdd = syncToasts(afterRemoval, ["b", "a", "a"], next);
    expect(afterAdd.map((t) => t.id)).toEqual([2, 3, 4]);
    expect(syncToasts(afterAdd, [], next)).toEqual([]);
  });
});
