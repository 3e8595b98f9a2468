// The administrators' feedback board: one column per status; a card moves by its status choice or
// by dragging it onto another column.
import { useEffect, useState } from "react";
import { deleteFeedbackCard, FEEDBACK_STATUSES, feedbackBoardQuery, moveFeedbackCard } from "../../account/adminDashboard";
import { BUG_CATEGORIES, restInsert, restSelect, type FeedbackEntry } from "../../account/hosted";
import { hostedClient } from "../../account/services";
import { confirm } from "../../ipc/plugins/dialog";
import { adminAccess, localDate } from "./adminServices";

type Filter = "bug" | "feature" | null;
const emptyDraft = { type: "bug" as "bug" | "feature", category: "other", status: "open", title: "", description: "" };

function Card({ entry, onMove, onDelete }: { entry: FeedbackEntry; onMove(status: string): void; onDelete(): void }) {
  return (
    <div
      draggable
      onDragStart={(e) => e.dataTransfer.setData("text/plain", String(entry.id))}
      className="mb-2 rounded border border-gray-700 bg-gray-900 p-2"
      data-testid="feedback-card"
    >
      <div className="flex items-center gap-1 text-xs text-gray-400">
        <span>{entry.type}</span>
        <span>{entry.category}</span>
        {entry.upvotes > 0 && <span>▲{entry.upvotes}</span>}
        <button type="button" aria-label={`Delete ${entry.title}`} className="ml-auto text-red-400" onClick={onDelete}>✕</button>
      </div>
      <div className="font-semibold">{entry.title}</div>
      {entry.description && <div className="line-clamp-3 text-xs text-gray-300">{entry.description}</div>}
      <div className="mt-1 flex items-center gap-2 text-xs text-gray-500">
        <span>{entry.reporter}</span>
        <span>v{entry.client_version}</span>
        <span>{localDate(entry.created_at)}</span>
      </div>
      <select aria-label={`Status of ${entry.title}`} className="mt-1 w-full rounded bg-gray-800 text-xs" value={entry.status} onChange={(e) => onMove(e.target.value)}>
        {FEEDBACK_STATUSES.map(([s, label]) => <option key={s} value={s}>{label}</option>)}
      </select>
    </div>
  );
}

function AddEntry({ onAdded }: { onAdded(): void }) {
  const [draft, setDraft] = useState(emptyDraft);
  const [adding, setAdding] = useState(false);
  const add = async () => {
    setAdding(true);
    const row = await restInsert(hostedClient, "feedback", {
      type: draft.type,
      category: draft.category,
      title: draft.title.trim(),
      description: draft.description.trim(),
      reporter: "admin",
      client_version: "admin",
      status: draft.status,
      upvotes: 0,
      upvoted_by: [],
    });
    setAdding(false);
    if (row) {
      setDraft(emptyDraft);
      onAdded();
    }
  };
  return (
    <div className="mb-3 flex flex-wrap gap-2 rounded border border-gray-700 p-2">
      <select aria-label="Type" className="rounded bg-gray-800" value={draft.type} onChange={(e) => setDraft({ ...draft, type: e.target.value as "bug" | "feature" })}>
        <option value="bug">Bug</option>
        <option value="feature">Feature</option>
      </select>
      <select aria-label="Category" className="rounded bg-gray-800" value={draft.category} onChange={(e) => setDraft({ ...draft, category: e.target.value })}>
        {BUG_CATEGORIES.map(([c, label]) => <option key={c} value={c}>{label}</option>)}
      </select>
      <select aria-label="Status" className="rounded bg-gray-800" value={draft.status} onChange={(e) => setDraft({ ...draft, status: e.target.value })}>
        {FEEDBACK_STATUSES.map(([s, label]) => <option key={s} value={s}>{label}</option>)}
      </select>
      <input aria-label="Title" placeholder="Title..." className="rounded bg-gray-800 px-2" value={draft.title} onChange={(e) => setDraft({ ...draft, title: e.target.value })} />
      <input aria-label="Description" placeholder="Description (optional)..." className="flex-1 rounded bg-gray-800 px-2" value={draft.description} onChange={(e) => setDraft({ ...draft, description: e.target.value })} />
      <button type="button" className="rounded bg-cyan-700 px-3 disabled:opacity-40" disabled={!draft.title.trim() || adding} onClick={() => void add()}>
        {adding ? "Adding..." : "Add"}
      </button>
    </div>
  );
}

export function FeedbackTab() {
  const [filter, setFilter] = useState<Filter>(null);
  const [entries, setEntries] = useState<FeedbackEntry[] | null>(null);
  const [adding, setAdding] = useState(false);
  const load = () => {
    setEntries(null);
    void restSelect<FeedbackEntry>(hostedClient, "feedback", feedbackBoardQuery(filter)).then(setEntries);
  };
  useEffect(load, [filter]);

  const move = async (entry: FeedbackEntry, status: string) => {
    if (await moveFeedbackCard(adminAccess, entry.id, status, () => new Date()))
      setEntries((list) => list?.map((e) => (e.id === entry.id ? { ...e, status } : e)) ?? null);
  };
  const remove = async (entry: FeedbackEntry) => {
    if (!(await confirm(`Delete "${entry.title}"? This cannot be undone.`))) return;
    if (await deleteFeedbackCard(adminAccess, entry.id)) setEntries((list) => list?.filter((e) => e.id !== entry.id) ?? null);
  };

  const list = entries ?? [];
  const count = (type: string) => list.filter((e) => e.type === type).length;
  return (
    <div className="text-sm">
      <div className="mb-3 flex gap-2">
        {([[null, `All (${list.length})`], ["bug", `Bugs (${count("bug")})`], ["feature", `Features (${count("feature")})`]] as [Filter, string][]).map(([f, label]) => (
          <button key={String(f)} type="button" className={`rounded px-3 py-1 ${filter === f ? "bg-cyan-800" : "bg-gray-800"}`} onClick={() => setFilter(f)}>
            {label}
          </button>
        ))}
        <button type="button" className="rounded bg-gray-800 px-3 py-1" onClick={load}>Refresh</button>
        <button type="button" className="ml-auto rounded bg-gray-800 px-3 py-1" onClick={() => setAdding((a) => !a)}>
          {adding ? "Cancel" : "+ Add Entry"}
        </button>
      </div>
      {adding && (
        <AddEntry
          onAdded={() => {
            setAdding(false);
            load();
          }}
        />
      )}
      {entries === null ? (
        <div>Loading...</div>
      ) : (
        <div className="grid grid-cols-5 gap-2">
          {FEEDBACK_STATUSES.map(([status, label]) => {
            const cards = list.filter((e) => e.status === status);
            return (
              <section
                key={status}
                aria-label={label}
                className="min-h-40 rounded bg-gray-900/60 p-2"
                onDragOver={(e) => e.preventDefault()}
                onDrop={(e) => {
                  e.preventDefault();
                  const id = e.dataTransfer.getData("text/plain");
                  const entry = list.find((x) => String(x.id) === id);
                  if (entry) void move(entry, status);
                }}
              >
                <h3 className="mb-2 font-semibold">{label} <span className="text-gray-500">{cards.length}</span></h3>
                {cards.length === 0 ? <div className="text-gray-600">No items</div> : cards.map((e) => <Card key={String(e.id)} entry={e} onMove={(s) => void move(e, s)} onDelete={() => void remove(e)} />)}
              </section>
            );
          })}
        </div>
      )}
    </div>
  );
}
