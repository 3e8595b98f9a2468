// Release notes as structured fields, written to and read back from the notes HTML format that
// the update offer and the release history show.

export interface PatchNotesSection {
  title: string;
  /** HTML snippets. */
  items: string[];
}

export interface PatchNotes {
  /** Without a leading "v". */
  version: string;
  date: string;
  filesChanged: string;
  linesAdded: string;
  sections: PatchNotesSection[];
}

export const newSection = (): PatchNotesSection => ({ title: "New Section", items: [""] });

export const emptyPatchNotes = (): PatchNotes => ({ version: "", date: "", filesChanged: "", linesAdded: "", sections: [newSection()] });

/** The notes as HTML, one element per line; the texts go in as they are (items are HTML). */
export function patchNotesHtml(notes: PatchNotes): string {
  const lines = [`<h1>v${notes.version}</h1>`, `<div class="date">${notes.date}</div>`];
  if (notes.filesChanged !== "" || notes.linesAdded !== "") {
    lines.push(
      `<div class="stat-bar">`,
      `  <div class="stat"><span class="value">${notes.filesChanged}</span><span class="label">Files Changed</span></div>`,
      `  <div class="stat"><span class="value">${notes.linesAdded}</span><span class="label">Lines Added</span></div>`,
      `</div>`,
    );
  }
  for (const section of notes.sections) {
    lines.push(`<h2>${section.title}</h2>`, "<ul>", ...section.items.map((item) => `  <li>${item}</li>`), "</ul>");
  }
  return `${lines.join("\n").trimEnd()}\n`;
}

const first = (html: string, pattern: RegExp) => pattern.exec(html)?.[1];

/** The model of a notes file; a file without sections gets the default one. */
export function readPatchNotes(html: string): PatchNotes {
  const notes = emptyPatchNotes();
  notes.version = (first(html, /<h1\b[^>]*>([\s\S]*?)<\/h1>/i) ?? "").replace(/^v/, "");
  notes.date = first(html, /<div\b[^>]*\bclass="date"[^>]*>([\s\S]*?)<\/div>/i) ?? "";
  const stat = /<span\b[^>]*\bclass="value"[^>]*>([\s\S]*?)<\/span>\s*<span\b[^>]*\bclass="label"[^>]*>([\s\S]*?)<\/span>/gi;
  for (const [, value, label] of html.matchAll(stat)) {
    const name = label.toLowerCase();
    if (name.includes("file")) notes.filesChanged = value;
    else if (name.includes("line")) notes.linesAdded = value;
  }
  const sections: PatchNotesSection[] = [];
  for (const [, title, list] of html.matchAll(/<h2\b[^>]*>([\s\S]*?)<\/h2>\s*<ul\b[^>]*>([\s\S]*?)<\/ul>/gi)) {
    sections.push({ title, items: [...list.matchAll(/<li\b[^>]*>([\s\S]*?)<\/li>/gi)].map(([, item]) => item.trim()) });
  }
  if (sections.length > 0) notes.sections = sections;
  return notes;
}

/** An item field's content as a snippet: without div tags and line breaks, trimmed. */
export function itemSnippet(editorHtml: string): string {
  return editorHtml.replace(/<\/?div\b[^>]*>/gi, "").replace(/<br\s*\/?>/gi, "").replace(/[\r\n]/g, "").trim();
}

/** The notes files of a folder listing, newest name first. */
export function notesFiles(names: readonly string[]): string[] {
  return names.filter((n) => /^patch-notes-.*\.html$/.test(n)).sort((a, b) => (a < b ? 1 : a > b ? -1 : 0));
}

// ---- editing ------------------------------------------------------------------------------

export function removeSection(notes: PatchNotes, index: number): PatchNotes {
  const sections = notes.sections.filter((_, i) => i !== index);
  return { ...notes, sections: sections.length > 0 ? sections : [newSection()] };
}

export function removeItem(notes: PatchNotes, sectionIndex: number, itemIndex: number): PatchNotes {
  return mapSection(notes, sectionIndex, (s) => {
    const items = s.items.filter((_, i) => i !== itemIndex);
    return { ...s, items: items.length > 0 ? items : [""] };
  });
}

export function mapSection(notes: PatchNotes, index: number, change: (s: PatchNotesSection) => PatchNotesSection): PatchNotes {
  return { ...notes, sections: notes.sections.map((s, i) => (i === index ? change(s) : s)) };
}
