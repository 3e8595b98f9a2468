// @vitest-environment node
import { describe, expect, it } from "vitest";
import {
  compileSkillLogic,
  createSkill,
  groupSkillsByCategory,
  humanizeSkillLogic,
  parseSkillFile,
  serializeSkillFile,
  type SkillFile,
} from "./rpg";

function line(id: number, name: string, extra: Record<number, string> = {}, length = 45): string {
  const f = new Array(length).fill("0");
  Object.assign(f, { 0: "v21", 1: String(id), 3: "-1", 5: "TRUE", 6: "17", 7: "2", 38: "-50", 39: `"${name}"`, 40: '"Classes"' });
  if (length > 41) Object.assign(f, { 41: '"1|2"', 42: '"A ""quoted"" one"', 43: "o_icons.blo", 44: "medic.zpk" });
  for (const [i, v] of Object.entries(extra)) f[Number(i)] = v;
  return f.join(",");
}

const file = (...lines: string[]) => parseSkillFile(lines.join("\r\n"));

describe("skill files", () => {
  it("reads every field of a skill line", () => {
    const [s] = file(line(12, "Medic")).skills;
    expect(s).toMatchObject({ version: 21, skillId: 12, defaultVehicleId: -1, resetInventory: true, cashAdjustment: -50 });
    expect(s).toMatchObject({ name: "Medic", category: "Classes", logic: "1|2", description: 'A "quoted" one', blobName: "o_icons.blo", blobId: "medic.zpk" });
    expect(s.inventoryMutators[0]).toEqual({ itemId: 17, quantity: 2 });
  });

  it("reads a 40-field line with empty texts and writes it with 45 fields", () => {
    const f = file(line(3, "Pilot", {}, 40));
    expect(f.skills[0]).toMatchObject({ logic: "", description: "", blobName: "", blobId: "" });
    expect(serializeSkillFile(f).split(",")).toHaveLength(45);
  });

  it("skips short lines and id-0 lines without name and logic, keeps them with a name", () => {
    const f = file(line(0, "", { 41: '""' }), line(0, "Named"), "1,2,3", "# comment");
    expect(f.skills.map((s) => s.name)).toEqual(["Named"]);
  });

  it("writes lines back as read, joined with CR LF and no final break", () => {
    const text = [line(1, "A"), line(2, "B", { 50: "extra" }, 51)].join("\r\n");
    expect(serializeSkillFile(parseSkillFile(text))).toBe(text.replace("TRUE", "1").replace("TRUE", "1"));
  });

  it("creates the next free skill and groups by category", () => {
    const f = file(line(1, "A"), line(2, "B", { 40: '""' }), line(5, "C"));
    const s = createSkill(f.skills);
    expect(s).toMatchObject({ skillId: 3, name: "New Skill 3", defaultVehicleId: -1, version: 21, price: 0, resetInventory: false });
    expect(s._rawValues).toHaveLength(51);
    const groups = groupSkillsByCategory(f);
    expect([...groups.keys()]).toEqual(["Classes", "Uncategorized"]);
    expect(groups.get("Classes")!.map((x) => x.skillId)).toEqual([1, 5]);
  });
});

describe("skill logic text", () => {
  const skills: SkillFile = file(line(12, "Medic"), line(3, "Pilot"), line(7, "Field Medic"));

  it.each([
    ["%3&12", "*ClassId = 3 AND Medic"],
    ["!3|(7&@100)", "NOT Pilot OR (Field Medic AND *Experience >= 100)"],
    ["#5&99", "*Points >= 5 AND 99"],
    ["", ""],
  ])("humanizes %s", (logic, text) => {
    expect(humanizeSkillLogic(logic, skills)).toBe(text);
  });

  it.each([
    ["Medic OR NOT Pilot", "12|!3"],
    ["*ClassId = 3 AND Medic", "%3&12"],
    ["*classid=3 and field medic", "%3&7"],
    ["Sniper|1", "Sniper|1"],
    ["*Experience >= 10 OR *Points>=2", "@10|#2"],
  ])("compiles %s", (text, logic) => {
    expect(compileSkillLogic(text, skills)).toBe(logic);
  });
});
