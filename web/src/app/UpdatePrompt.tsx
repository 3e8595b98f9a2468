// The update offer: a banner at the bottom centre, and a dialog with this update's notes and
// the release history. All notes HTML is sanitised before it is shown.
import { useState } from "react";
import { PROJECT_PAGE_URL } from "./buildInfo";
import { hasPatchNotes, updateBannerText, type ReleaseHistoryEntry, type UpdateOffer } from "./appUpdate";
import { formatReleaseDate, sanitizeReleaseNotes } from "../account/releaseNotes";

export interface UpdatePromptProps {
  offer: UpdateOffer;
  updating: boolean;
  progress: number;
  installError: string | null;
  onUpdate(): void;
  onDismiss(): void;
  fetchHistory(): Promise<ReleaseHistoryEntry[]>;
}

function Spinner() {
  return <span className="inline-block h-3 w-3 animate-spin rounded-full border-2 border-cyan-300 border-t-transparent" />;
}

function NotesHtml({ html }: { html: string }) {
  return <div className="patch-notes-content" dangerouslySetInnerHTML={{ __html: sanitizeReleaseNotes(html) }} />;
}

function HistoryTab({ entries }: { entries: ReleaseHistoryEntry[] | null }) {
  if (entries === null)
    return (
      <div className="flex items-center gap-2 text-sm text-gray-300">
        <Spinner /> Loading history...
      </div>
    );
  if (entries.length === 0) return <div className="text-sm text-gray-400">No release history available yet.</div>;
  return (
    <div>
      {entries.map((entry) => (
        <div key={`${entry.version}-${entry.published_at}`} data-release={entry.version}>
          <div className="font-semibold text-cyan-300">v{entry.version}</div>
          <div className="text-xs text-gray-400">{formatReleaseDate(entry.published_at)}</div>
          <NotesHtml html={entry.notes_html} />
          <hr className="my-3 border-gray-700" />
        </div>
      ))}
    </div>
  );
}

export function UpdatePrompt(props: UpdatePromptProps) {
  const { offer, updating, progress, installError, onUpdate, onDismiss, fetchHistory } = props;
  const [dialogOpen, setDialogOpen] = useState(false);
  const [tab, setTab] = useState<"update" | "history">("update");
  // Loaded once per prompt, the first time the history tab opens.
  const [history, setHistory] = useState<ReleaseHistoryEntry[] | null>(null);
  const [historyAsked, setHistoryAsked] = useState(false);
  const openHistory = () => {
    setTab("history");
    if (historyAsked) return;
    setHistoryAsked(true);
    void fetchHistory().then(setHistory, () => setHistory([]));
  };
  const version = offer.version ?? "";
  const percent = Math.round(progress * 100);
  const actionLabel = installError ? "Retry" : "Update Now";

  return (
    <>
      <div
        role="status"
        data-update-banner
        className="fixed bottom-4 left-1/2 z-50 flex -translate-x-1/2 items-center gap-3 rounded border border-cyan-700 bg-gray-900/95 px-4 py-2 text-sm text-gray-100 shadow-lg"
      >
        {updating && <Spinner />}
        <span title={installError ?? undefined}>{updateBannerText(version, { updating, progress, installError }, PROJECT_PAGE_URL)}</span>
        {!updating && (
          <>
            {hasPatchNotes(offer.notes) && (
              <button type="button" className="rounded bg-gray-700 px-2 py-1" onClick={() => setDialogOpen(true)}>
                Patch Notes
              </button>
            )}
            <button type="button" className="rounded bg-cyan-700 px-2 py-1" onClick={onUpdate}>
              {actionLabel}
            </button>
            <button type="button" className="rounded bg-gray-700 px-2 py-1" onClick={onDismiss}>
              Later
            </button>
          </>
        )}
      </div>
      {dialogOpen && (
        <div className="fixed inset-0 z-50 flex items-center justify-center bg-black/60" onClick={() => setDialogOpen(false)}>
          <div
            role="dialog"
            aria-label={tab === "update" ? "Update Available" : "Patch Note History"}
            className="flex max-h-[80vh] w-[560px] flex-col rounded border border-cyan-700 bg-gray-900 text-gray-100"
            onClick={(e) => e.stopPropagation()}
          >
            <div className="flex items-start justify-between border-b border-gray-700 p-3">
              <div>
                <div className="text-lg font-semibold">{tab === "update" ? "Update Available" : "Patch Note History"}</div>
                {tab === "update" && <div className="text-xs text-gray-400">v{version}</div>}
              </div>
              <button type="button" aria-label="Close" onClick={() => setDialogOpen(false)}>
                x
              </button>
            </div>
            <div className="flex gap-2 px-3 pt-2 text-sm">
              <button type="button" className={tab === "update" ? "text-cyan-300" : "text-gray-400"} onClick={() => setTab("update")}>
                This Update
              </button>
              <button type="button" className={tab === "history" ? "text-cyan-300" : "text-gray-400"} onClick={openHistory}>
                History
              </button>
            </div>
            <div className="min-h-0 flex-1 overflow-y-auto p-3">
              {tab === "update" ? <NotesHtml html={offer.notes ?? ""} /> : <HistoryTab entries={history} />}
            </div>
            <div className="flex items-center justify-end gap-2 border-t border-gray-700 p-3 text-sm">
              {updating ? (
                <div className="flex flex-1 items-center gap-2">
                  <div className="h-2 flex-1 rounded bg-gray-700">
                    <div className="h-2 rounded bg-cyan-500" style={{ width: `${percent}%` }} />
                  </div>
                  <span>{percent}%</span>
                </div>
              ) : (
                <>
                  {installError && <span className="flex-1 text-red-400">Install failed: {installError}</span>}
                  <button type="button" className="rounded bg-gray-700 px-2 py-1" onClick={() => setDialogOpen(false)}>
                    Later
                  </button>
                  <button type="button" className="rounded bg-cyan-700 px-2 py-1" onClick={onUpdate}>
                    {actionLabel}
                  </button>
                </>
              )}
            </div>
          </div>
        </div>
      )}
    </>
  );
}
