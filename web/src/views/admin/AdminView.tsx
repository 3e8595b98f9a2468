// The administrators' dashboard over the hosted back end. Writes need the project's service key,
// which the back end keeps in its key file; reads with the publishable key work without it.
import { useEffect, useState } from "react";
import { useAppStore } from "../../stores/useAppStore";
import { adminAccess } from "./adminServices";
import { AdminsTab } from "./AdminsTab";
import { FeedbackTab } from "./FeedbackTab";
import { PatchNotesTab } from "./PatchNotesTab";
import { PermissionsTab } from "./PermissionsTab";
import { PlayersTab } from "./PlayersTab";
import { ThumbnailManager } from "./ThumbnailManager";

const TABS = ["Players & Access", "Zone Permissions", "Feedback", "Admins", "Thumbnails", "Patch Notes"] as const;
type Tab = (typeof TABS)[number];

function KeyButton({ onChange }: { onChange(): void }) {
  const [open, setOpen] = useState(false);
  const [draft, setDraft] = useState("");
  const hasKey = adminAccess.hasAdminKey();
  const save = async (text: string) => {
    await adminAccess.setAdminKey(text);
    setDraft("");
    setOpen(false);
    onChange();
  };
  return (
    <div className="relative">
      <button
        type="button"
        className={`rounded px-3 py-1 text-sm ${hasKey ? "bg-emerald-800" : "bg-amber-800"}`}
        title="Service key is stored locally on this machine only (never committed, never shipped in the app)."
        onClick={() => setOpen((o) => !o)}
      >
        {hasKey ? "🔑 Service key set" : "⚠ No service key"}
      </button>
      {open && (
        <div className="absolute right-0 z-10 mt-1 w-96 rounded border border-gray-600 bg-gray-900 p-3 text-sm" role="group" aria-label="Service key">
          <p className="mb-2 text-gray-300">
            Paste the hosted project's secret service key. Writes to the access lists, permissions, feedback, thumbnails and
            releases need it; it is kept by this program's key file only.
          </p>
          <input
            type="password"
            aria-label="Service key"
            className="mb-2 w-full rounded bg-gray-800 px-2 py-1"
            placeholder="eyJhbGciOiJIUzI1NiIs..."
            value={draft}
            onChange={(e) => setDraft(e.target.value)}
          />
          <div className="flex gap-2">
            <button type="button" className="rounded bg-cyan-700 px-3 py-1 disabled:opacity-40" disabled={!draft.trim()} onClick={() => void save(draft)}>
              Save
            </button>
            {hasKey && (
              <button type="button" className="rounded bg-red-800 px-3 py-1" onClick={() => void save("")}>
                Clear
              </button>
            )}
          </div>
        </div>
      )}
    </div>
  );
}

export default function AdminView() {
  const [tab, setTab] = useState<Tab>("Players & Access");
  const [keyVersion, setKeyVersion] = useState(0);
  const rebuild = () => setKeyVersion((v) => v + 1);

  useEffect(() => {
    void adminAccess.ensureAdminKey().then((loaded) => loaded && rebuild());
  }, []);

  return (
    <div className="flex h-full flex-col bg-gray-950 text-gray-100" data-testid="admin-view">
      <header className="flex items-center gap-4 border-b border-gray-800 px-4 py-2">
        <button type="button" className="text-sm text-cyan-300" onClick={() => useAppStore.getState().setActiveView("home")}>
          ← Home
        </button>
        <div>
          <h1 className="text-lg font-semibold">Admin Dashboard</h1>
          <div className="text-xs tracking-widest text-gray-500">MVK2 ADMINISTRATION</div>
        </div>
        <div className="ml-auto">
          <KeyButton key={keyVersion} onChange={rebuild} />
        </div>
      </header>
      <nav className="flex gap-1 border-b border-gray-800 px-4" role="tablist">
        {TABS.map((t) => (
          <button
            key={t}
            type="button"
            role="tab"
            aria-selected={tab === t}
            className={`px-3 py-2 text-sm ${tab === t ? "border-b-2 border-cyan-400 text-cyan-200" : "text-gray-400"}`}
            onClick={() => setTab(t)}
          >
            {t}
          </button>
        ))}
      </nav>
      <main className="min-h-0 flex-1 overflow-auto p-4" key={keyVersion} role="tabpanel" aria-label={tab}>
        {tab === "Players & Access" && <PlayersTab />}
        {tab === "Zone Permissions" && <PermissionsTab />}
        {tab === "Feedback" && <FeedbackTab />}
        {tab === "Admins" && <AdminsTab />}
        {tab === "Thumbnails" && <ThumbnailManager />}
        {tab === "Patch Notes" && <PatchNotesTab />}
      </main>
    </div>
  );
}
