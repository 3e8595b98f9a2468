// Release-notes HTML (the update's notes and the release history) made safe to show: only the
// elements and classes of the notes format and plain text remain.
import DOMPurify from "dompurify";

const NOTE_TAGS = ["h1", "h2", "h3", "ul", "li", "strong", "em", "code", "hr", "p", "div", "span"];
const NOTE_CLASSES = new Set(["patch-notes-content", "date", "stat-bar", "stat", "value", "label"]);

let purifier: ReturnType<typeof DOMPurify> | null = null;

function notesPurifier(): ReturnType<typeof DOMPurify> {
  if (purifier) return purifier;
  purifier = DOMPurify(window);
  purifier.addHook("uponSanitizeAttribute", (_node, data) => {
    if (data.attrName !== "class") return;
    const kept = data.attrValue.split(/\s+/).filter((name) => NOTE_CLASSES.has(name));
    if (kept.length === 0) data.keepAttr = false;
    else data.attrValue = kept.join(" ");
  });
  return purifier;
}

export function sanitizeReleaseNotes(html: string): string {
  return notesPurifier().sanitize(html, { ALLOWED_TAGS: NOTE_TAGS, ALLOWED_ATTR: ["class"], KEEP_CONTENT: true });
}

const MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];

/** "Apr 28, 2026"; the text as given when it is not a date. */
export function formatReleaseDate(timestamp: string): string {
  const date = new Date(timestamp);
  if (Number.isNaN(date.getTime())) return timestamp;
  return `${MONTHS[date.getMonth()]} ${date.getDate()}, ${date.getFullYear()}`;
}

/** A sample that uses every element and class of the notes format (the Ctrl+Shift+U preview). */
export const PREVIEW_NOTES = `<div class="patch-notes-content">
<h1>Tessaril 99.0.0 preview</h1>
<div class="date">Apr 28, 2026</div>
<div class="stat-bar">
<div class="stat"><span class="value">12</span><span class="label">fixes</span></div>
<div class="stat"><span class="value">4</span><span class="label">features</span></div>
<div class="stat"><span class="value">3</span><span class="label">maps</span></div>
<div class="stat"><span class="value">2</span><span class="label">tools</span></div>
</div>
<h2>New</h2>
<h3>Map editor</h3>
<ul><li><strong>Snapping</strong> to the grid edge with <code>Shift</code></li><li>Faster texture loading</li></ul>
<h3>Client</h3>
<ul><li><strong>Replays</strong> are saved with <code>Ctrl+F8</code></li></ul>
<hr>
<p><em>Thanks for playing.</em></p>
</div>`;
