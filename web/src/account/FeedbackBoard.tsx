// The feedback board: bug reports and feature requests to the hosted back end, and a browser
// of the submitted entries with upvotes.
import { useCallback, useEffect, useRef, useState } from "react";
import { appVersion } from "../ipc/shellApi";
import {
  DESCRIPTION_MAX,
  feedbackQuery,
  feedbackReporter,
  feedbackRow,
  restInsert,
  restSelect,
  TITLE_MAX,
  BUG_CATEGORIES,
  FEATURE_CATEGORIES,
  upvoteFeedback,
  validateFeedback,
  type FeedbackEntry,
  type FeedbackType,
  type HostedClient,
} from "./hosted";
import { hostedClient, useAuthStore } from "./services";


const categoriesOf = (type: FeedbackType) => (type === "bug" ? BUG_CATEGORIES : FEATURE_CATEGORIES);

export function FeedbackBoard({ client = hostedClient }: { client?: HostedClient }) {
  const [tab, setTab] = useState<"submit" | "browse">("submit");
  const account = useAuthStore((s) => s.loggedInAccount);
  const alias = useAuthStore((s) => s.alias);
  const reporter = feedbackReporter(account, alias);
  const [version, setVersion] = useState("1.9.10");
  useEffect(() => {
    appVersion()
      .then((v) => setVersion(v))
      .catch(() => undefined);
  }, []);

  return (
    <div className="flex flex-col gap-3 p-3 text-gray-100" data-testid="feedback-board">
      <div className="flex gap-2">
        <button type="button" className={tab === "submit" ? "btn-neon-magenta" : "btn-neon"} onClick={() => setTab("submit")}>
          Submit
        </button>
        <button type="button" className={tab === "browse" ? "btn-neon-magenta" : "btn-neon"} onClick={() => setTab("browse")}>
          Browse
        </button>
      </div>
      {tab === "submit" ? <SubmitTab client={client} reporter={reporter} version={version} /> : <BrowseTab client={client} reporter={reporter} />}
    </div>
  );
}

function SubmitTab({ client, reporter, version }: { client: HostedClient; reporter: string; version: string }) {
  const [type, setType] = useState<FeedbackType>("bug");
  const [category, setCategory] = useState("");
  const [title, setTitle] = useState("");
  const [description, setDescription] = useState("");
  const [message, setMessage] = useState<{ text: string; ok: boolean } | null>(null);
  const [busy, setBusy] = useState(false);
  // The thank-you line fades after a while; the timer must not outlive the tab.
  const fadeTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(fadeTimer.current), []);

  const submit = async () => {
    const draft = { type, category, title, description };
    const problem = validateFeedback(draft);
    if (problem) {
      setMessage({ text: problem, ok: false });
      return;
    }
    setBusy(true);
    const row = await restInsert(client, "feedback", feedbackRow(draft, reporter, version));
    setBusy(false);
    if (row) {
      setMessage({ text: "Submitted! Thanks for the feedback.", ok: true });
      setTitle("");
      setDescription("");
      setCategory("");
      clearTimeout(fadeTimer.current);
      fadeTimer.current = setTimeout(() => setMessage((m) => (m?.ok ? null : m)), 3000);
    } else {
      setMessage({ text: "Failed to submit. Try again.", ok: false });
    }
  };

  return (
    <div className="flex flex-col gap-2">
      <div className="flex gap-2">
        <button type="button" className={type === "bug" ? "btn-neon-magenta" : "btn-neon"} onClick={() => (setType("bug"), setCategory(""))}>
          🐛 Bug Report
        </button>
        <button
          type="button"
          className={type === "feature" ? "btn-neon-magenta" : "btn-neon"}
          onClick={() => (setType("feature"), setCategory(""))}
        >
          💡 Feature Request
        </button>
      </div>
      <select className="input-neon" aria-label="Category" value={category} onChange={(e) => setCategory(e.target.value)}>
        <option value="">Category…</option>
        {categoriesOf(type).map(([value, label]) => (
          <option key={value} value={value}>
            {label}
          </option>
        ))}
      </select>
      <input className="input-neon" aria-label="Title" maxLength={TITLE_MAX} value={title} onChange={(e) => setTitle(e.target.value)} />
      <span className="text-xs text-gray-400">
        {title.length}/{TITLE_MAX}
      </span>
      <textarea
        className="input-neon"
        aria-label="Description"
        maxLength={DESCRIPTION_MAX}
        value={description}
        onChange={(e) => setDescription(e.target.value)}
      />
      <button type="button" className="btn-neon" disabled={busy} onClick={() => void submit()}>
        Submit
      </button>
      {message ? <p className={message.ok ? "text-emerald-400" : "text-red-400"}>{message.text}</p> : null}
      <p className="text-xs text-gray-400">
        Submitting as {reporter} · v{version}
      </p>
    </div>
  );
}

function BrowseTab({ client, reporter }: { client: HostedClient; reporter: string }) {
  const [type, setType] = useState<FeedbackType>("bug");
  const [status, setStatus] = useState<"open" | "closed">("open");
  const [category, setCategory] = useState("");
  const [entries, setEntries] = useState<FeedbackEntry[] | null>(null);

  const load = useCallback(async () => {
    setEntries(null);
    setEntries(await restSelect<FeedbackEntry>(client, "feedback", feedbackQuery(type, status, category || null)));
  }, [client, type, status, category]);
  useEffect(() => {
    void load();
  }, [load]);

  const upvote = async (entry: FeedbackEntry) => {
    const next = await upvoteFeedback(client, entry, reporter);
    if (next !== entry) setEntries((list) => list?.map((e) => (e.id === entry.id ? next : e)) ?? list);
  };

  return (
    <div className="flex flex-col gap-2">
      <div className="flex flex-wrap gap-2">
        <select className="input-neon" aria-label="Type" value={type} onChange={(e) => (setType(e.target.value as FeedbackType), setCategory(""))}>
          <option value="bug">Bugs</option>
          <option value="feature">Features</option>
        </select>
        <select className="input-neon" aria-label="Status" value={status} onChange={(e) => setStatus(e.target.value as "open" | "closed")}>
          <option value="open">Open</option>
          <option value="closed">Closed</option>
        </select>
        <select className="input-neon" aria-label="Filter category" value={category} onChange={(e) => setCategory(e.target.value)}>
          <option value="">All</option>
          {categoriesOf(type).map(([value, label]) => (
            <option key={value} value={value}>
              {label}
            </option>
          ))}
        </select>
        <button type="button" className="btn-neon" onClick={() => void load()}>
          Refresh
        </button>
      </div>
      {entries === null ? (
        <p>Loading...</p>
      ) : entries.length === 0 ? (
        <p>No entries yet. Be the first!</p>
      ) : (
        <>
          <p className="text-xs text-gray-400">{entries.length} entries</p>
          <ul className="flex flex-col gap-2">
            {entries.map((e) => (
              <li key={String(e.id)} className="card-neon p-2" data-testid="feedback-entry">
                <div className="flex gap-2 text-xs text-gray-400">
                  <span>{e.category}</span>
                  <span>{e.status}</span>
                  <span>{e.created_at ? new Date(e.created_at).toLocaleDateString() : ""}</span>
                </div>
                <p className="font-bold">{e.title}</p>
                <p className="whitespace-pre-wrap text-sm">{e.description}</p>
                <div className="flex items-center gap-2 text-xs text-gray-400">
                  <span>{e.reporter}</span>
                  <span>v{e.client_version}</span>
                  <button type="button" className="btn-neon" onClick={() => void upvote(e)}>
                    ▲ {e.upvotes}
                  </button>
                </div>
              </li>
            ))}
          </ul>
        </>
      )}
    </div>
  );
}
