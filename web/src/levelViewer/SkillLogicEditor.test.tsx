import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { createSkill, parseSkillFile, type SkillFile } from "../formats/rpg";
import { insertIntoLogic, moveHighlight, skillRows } from "./skillLogicList";
import { SkillLogicEditor } from "./SkillLogicEditor";

function skills(): SkillFile {
  const file = parseSkillFile("");
  const add = (id: number, name: string, category: string) => {
    const s = createSkill(file.skills);
    Object.assign(s, { skillId: id, name, category });
    file.skills.push(s);
  };
  add(3, "Pilot", "Classes");
  add(12, "Medic", "Classes");
  add(-4, "Hidden", "");
  return file;
}

describe("skill logic list", () => {
  it("sorts categories, opens them on demand and clamps the highlight", () => {
    const rows = skillRows(skills(), new Set(["Classes"]));
    expect(rows.map((r) => (r.kind === "category" ? `${r.name} (${r.count})` : r.skill.skillId))).toEqual(["Classes (2)", 3, 12, "Uncategorized (1)"]);
    expect([moveHighlight(0, -1, 4), moveHighlight(3, 1, 4), moveHighlight(1, 1, 4)]).toEqual([0, 3, 2]);
  });

  it("replaces the selection or appends", () => {
    expect(insertIntoLogic("1|2", "&", { start: 1, end: 2 })).toEqual({ value: "1&2", caret: 2 });
    expect(insertIntoLogic("1|2", "12", null)).toEqual({ value: "1|212", caret: 5 });
  });
});

describe("SkillLogicEditor", () => {
  afterEach(() => {
    cleanup();
    vi.restoreAllMocks();
  });

  it("shows names for ids, compiles typed names and hands the numeric logic over on Done", () => {
    const onChange = vi.fn();
    const onClose = vi.fn();
    render(<SkillLogicEditor value="%3&12" onChange={onChange} onClose={onClose} externalRpgFile={skills()} />);
    const text = screen.getByPlaceholderText("e.g., Field Medic|Jump Trooper") as HTMLTextAreaElement;
    expect(text.value).toBe("*ClassId = 3 AND Medic");
    fireEvent.change(text, { target: { value: "Medic OR NOT Pilot" } });
    expect((screen.getByPlaceholderText("e.g., 1|2") as HTMLInputElement).value).toBe("12|!3");
    fireEvent.click(screen.getByText("Classes (2)", { exact: false }));
    fireEvent.click(screen.getByText("3 Pilot"));
    fireEvent.click(screen.getByText("Done"));
    expect(onChange).toHaveBeenCalledWith("12|!33");
    expect(onClose).toHaveBeenCalled();
  });

  it("closes without a change on Cancel", () => {
    const onChange = vi.fn();
    const onClose = vi.fn();
    render(<SkillLogicEditor value="1" onChange={onChange} onClose={onClose} externalRpgFile={skills()} />);
    fireEvent.click(screen.getByText("Cancel"));
    expect(onChange).not.toHaveBeenCalled();
    expect(onClose).toHaveBeenCalled();
  });
});
