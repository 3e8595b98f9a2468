import { describe, expect, it } from "vitest";
import { emptyPatchNotes, itemSnippet, notesFiles, patchNotesHtml, readPatchNotes, removeItem, removeSection, type PatchNotes } from "./patchNotes";

const notes: PatchNotes = {
  version: "1.6.3",
  date: "2026-05-03",
  filesChanged: "10",
  linesAdded: "655",
  sections: [
    { title: "Fixes", items: ["<strong>Chat</strong> keeps its scroll", "Map editor &mdash; faster"] },
    { title: "New", items: ["<em>Replays</em> with <code>Ctrl+F8</code>"] },
  ],
};

const golden = `<h1>v1.6.3</h1>
<div class="date">2026-05-03</div>
<div class="stat-bar">
  <div class="stat"><span class="value">10</span><span class="label">Files Changed</span></div>
  <div class="stat"><span class="value">655</span><span class="label">Lines Added</span></div>
</div>
<h2>Fixes</h2>
<ul>
  <li><strong>Chat</strong> keeps its scroll</li>
  <li>Map editor &mdash; faster</li>
</ul>
<h2>New</h2>
<ul>
  <li><em>Replays</em> with <code>Ctrl+F8</code></li>
</ul>
`;

describe("patch notes HTML", () => {
  it("is written one element per line and read back into the same notes", () => {
    expect(patchNotesHtml(notes)).toBe(golden);
    expect(readPatchNotes(golden)).toEqual(notes);
    expect(patchNotesHtml(readPatchNotes(golden))).toBe(golden);
  });

  it("leaves out the stat bar when both figures are empty", () => {
    const html = patchNotesHtml({ ...notes, filesChanged: "", linesAdded: "", sections: [{ title: "A", items: [""] }] });
    expect(html).toBe('<h1>v1.6.3</h1>\n<div class="date">2026-05-03</div>\n<h2>A</h2>\n<ul>\n  <li></li>\n</ul>\n');
  });

  it("reads a file without sections as one empty \"New Section\"", () => {
    const model = readPatchNotes('<h1>v2.0.0</h1>\n<p>Nothing yet</p>');
    expect(model.version).toBe("2.0.0");
    expect(model.sections).toEqual([{ title: "New Section", items: [""] }]);
    expect(readPatchNotes("").sections).toEqual(emptyPatchNotes().sections);
  });

  it("takes figures by their labels and ignores other labels", () => {
    const html = `<span class="value">3</span> <span class="label">Bugs</span>
      <span class="value">12</span>
      <span class="label">Lines Added</span><span class="value">7</span><span class="label">FILES touched</span>`;
    const model = readPatchNotes(html);
    expect([model.filesChanged, model.linesAdded]).toEqual(["7", "12"]);
  });

  it("removes one leading v and trims items", () => {
    const model = readPatchNotes('<h1>vv1</h1><h2>S</h2>\n<ul><li>  a  </li><li>b</li></ul>');
    expect(model.version).toBe("v1");
    expect(model.sections).toEqual([{ title: "S", items: ["a", "b"] }]);
  });
});

describe("patch notes editing", () => {
  it("replaces the last section or item removed by the default one", () => {
    const one = { ...notes, sections: [{ title: "Only", items: ["x"] }] };
    expect(removeSection(one, 0).sections).toEqual([{ title: "New Section", items: [""] }]);
    expect(removeItem(one, 0, 0).sections).toEqual([{ title: "Only", items: [""] }]);
    expect(removeItem(notes, 0, 0).sections[0].items).toEqual(["Map editor &mdash; faster"]);
  });

  it("takes an item field's HTML without div tags and line breaks", () => {
    expect(itemSnippet("<div> <b>Bold</b> text<br></div>\n")).toBe("<b>Bold</b> text");
  });

  it("lists the notes files newest name first", () => {
    expect(notesFiles(["patch-notes-1.6.2.html", "readme.md", "patch-notes-1.6.10.html", "patch-notes-1.7.0.html", "patch-notes-x.htm"])).toEqual([
      "patch-notes-1.7.0.html",
      "patch-notes-1.6.2.html",
      "patch-notes-1.6.10.html",
    ]);
  });
});
