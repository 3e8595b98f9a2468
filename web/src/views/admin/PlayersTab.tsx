// "Players & Access": player activity from the tracking tables, and the alpha-access list with
// the default permissions applied on a grant.
import { useEffect, useState } from "react";
import type { AlphaAccessRow, PermissionMode } from "../../account/adminAccess";
import {
  activityCounters,
  formatDuration,
  formatRelative,
  grantAccess,
  MODE_CHOICES,
  modeBadge,
  readDefaultPermissions,
  recentlySeen,
  withDefaultPermission,
  writeDefaultPermissions,
  zoneLabel,
  type ClientProfile,
  type ClientSessionRow,
  type DefaultPermission,
} from "../../account/adminDashboard";
import { restSelect } from "../../account/hosted";
import { clearZonePermissionCache, hostedClient } from "../../account/services";
import { adminAccess, installZones, localDate } from "./adminServices";

function Counter({ label, value }: { label: string; value: number }) {
  return (
    <div className="rounded border border-gray-700 px-4 py-2">
      <div className="text-2xl font-semibold">{value}</div>
      <div className="text-xs text-gray-400">{label}</div>
    </div>
  );
}

function PlayerActivity() {
  const [data, setData] = useState<{ profiles: ClientProfile[]; sessions: ClientSessionRow[] } | null>(null);
  const [show, setShow] = useState<"profiles" | "sessions">("profiles");
  const load = () => {
    setData(null);
    void Promise.all([
      restSelect<ClientProfile>(hostedClient, "client_profiles", "select=*&order=last_seen.desc&limit=100"),
      restSelect<ClientSessionRow>(hostedClient, "client_sessions", "select=*&order=started_at.desc&limit=100"),
    ]).then(([profiles, sessions]) => setData({ profiles, sessions }));
  };
  useEffect(load, []);
  if (!data) return <div>Loading...</div>;
  const now = Date.now();
  const c = activityCounters(data.profiles, data.sessions, now);
  return (
    <div className="text-sm">
      <div className="mb-3 flex gap-3">
        <Counter label="Active Now" value={c.activeNow} />
        <Counter label="This Week" value={c.thisWeek} />
        <Counter label="Total Players" value={c.totalPlayers} />
        <Counter label="Total Hours" value={c.totalHours} />
        <button type="button" className="ml-auto self-start rounded bg-gray-800 px-3 py-1" onClick={load}>
          Refresh
        </button>
      </div>
      <div className="mb-2 flex gap-2">
        {(["profiles", "sessions"] as const).map((s) => (
          <button key={s} type="button" className={`rounded px-2 py-0.5 ${show === s ? "bg-cyan-800" : "bg-gray-800"}`} onClick={() => setShow(s)}>
            {s}
          </button>
        ))}
      </div>
      {show === "profiles" ? (
        <table className="w-full">
          <thead>
            <tr className="text-left text-gray-400">
              <th>Account</th><th>Alias</th><th>Version</th><th>Playtime</th><th>Last Seen</th><th>First Seen</th>
            </tr>
          </thead>
          <tbody>
            {data.profiles.map((p) => (
              <tr key={p.account_name}>
                <td>{p.account_name}</td>
                <td>{p.last_alias || "—"}</td>
                <td>{p.last_version ?? ""}</td>
                <td>{formatDuration(Number(p.total_play_seconds) || 0)}</td>
                <td>
                  {recentlySeen(p.last_seen, now) && <span className="mr-1 text-emerald-400">●</span>}
                  {p.last_seen ? formatRelative(p.last_seen, now) : "—"}
                </td>
                <td>{localDate(p.first_seen)}</td>
              </tr>
            ))}
          </tbody>
        </table>
      ) : (
        <table className="w-full">
          <thead>
            <tr className="text-left text-gray-400">
              <th>Account</th><th>Alias</th><th>Version</th><th>Duration</th><th>Started</th><th>Status</th>
            </tr>
          </thead>
          <tbody>
            {data.sessions.map((s) => (
              <tr key={String(s.id)}>
                <td>{s.account_name}</td>
                <td>{s.alias || "—"}</td>
                <td>{s.client_version ?? ""}</td>
                <td>{formatDuration(Number(s.duration_seconds) || 0)}</td>
                <td>{formatRelative(s.started_at, now)}</td>
                <td>{s.ended_at ? "ended" : "active"}</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </div>
  );
}

function pageStorage() {
  try {
    return localStorage;
  } catch {
    return null;
  }
}

function DefaultPermissions({ rules, zones, onChange }: { rules: DefaultPermission[]; zones: string[]; onChange(r: DefaultPermission[]): void }) {
  const [open, setOpen] = useState(false);
  const [zone, setZone] = useState("");
  const [mode, setMode] = useState<PermissionMode>("all");
  const store = (next: DefaultPermission[]) => {
    const storage = pageStorage();
    if (storage) writeDefaultPermissions(storage, next);
    onChange(next);
  };
  return (
    <div className="mb-3 rounded border border-gray-700 p-2">
      <button type="button" className="font-semibold" onClick={() => setOpen((o) => !o)}>
        {open ? "▾" : "▸"} Default Permissions on Grant{" "}
        <span className="font-normal text-gray-400">{rules.length === 0 ? "(none — new users get spectator-only)" : `(${rules.length})`}</span>
      </button>
      {open && (
        <div className="mt-2">
          <p className="mb-2 text-gray-400">These permissions are auto-applied when granting alpha access to a new account.</p>
          <div className="mb-2 flex flex-wrap gap-1">
            {rules.map((r) => (
              <span key={r.zone_cfg} className="rounded bg-gray-800 px-2 py-0.5">
                {zoneLabel(r.zone_cfg)} {modeBadge(r.mode)}{" "}
                <button type="button" aria-label={`Remove ${r.zone_cfg}`} onClick={() => store(rules.filter((x) => x !== r))}>
                  ×
                </button>
              </span>
            ))}
          </div>
          <div className="flex gap-2">
            <input list="admin-default-zones" aria-label="Default zone" className="rounded bg-gray-800 px-2" value={zone} onChange={(e) => setZone(e.target.value)} />
            <datalist id="admin-default-zones">
              <option value="*">* (all zones)</option>
              {zones.map((z) => <option key={z} value={z} />)}
            </datalist>
            <select aria-label="Default mode" className="rounded bg-gray-800" value={mode} onChange={(e) => setMode(e.target.value as PermissionMode)}>
              {MODE_CHOICES.map(([m, label]) => <option key={m} value={m}>{label}</option>)}
            </select>
            <button
              type="button"
              className="rounded bg-cyan-800 px-2"
              onClick={() => {
                if (!zone.trim()) return;
                store(withDefaultPermission(rules, zone, mode));
                setZone("");
              }}
            >
              Add Default
            </button>
          </div>
        </div>
      )}
    </div>
  );
}

function AlphaAccess() {
  const [rows, setRows] = useState<AlphaAccessRow[] | null>(null);
  const [zones, setZones] = useState<string[]>([]);
  const [rules, setRules] = useState<DefaultPermission[]>(() => {
    const storage = pageStorage();
    return storage ? readDefaultPermissions(storage) : [];
  });
  const [name, setName] = useState("");
  const [search, setSearch] = useState("");
  const [status, setStatus] = useState("");
  const reload = () => void adminAccess.listAlphaAccess().then(setRows);
  useEffect(() => {
    reload();
    void installZones().then(setZones);
  }, []);

  const grant = async () => {
    if (!name.trim()) {
      setStatus("Account name required");
      return;
    }
    setStatus("Adding...");
    setStatus(await grantAccess(adminAccess, name, rules, clearZonePermissionCache, setStatus));
    setName("");
    reload();
  };
  const toggle = async (row: AlphaAccessRow) => {
    setStatus("Updating...");
    const ok = await adminAccess.upsertAlphaAccess(row.account_name, !row.enabled);
    setStatus(ok ? `${row.account_name} ${row.enabled ? "disabled" : "enabled"}` : "Failed to update");
    reload();
  };
  const remove = async (row: AlphaAccessRow) => {
    setStatus("Removing...");
    setStatus((await adminAccess.deleteAlphaAccess(row.account_name)) ? `Removed ${row.account_name}` : "Failed to remove");
    reload();
  };
  const shown = (rows ?? []).filter((r) => r.account_name.toLowerCase().includes(search.trim().toLowerCase()));

  return (
    <div className="text-sm">
      <p className="mb-3 text-gray-400">Alpha access whitelist. Only listed & enabled accounts can enter online zones.</p>
      <DefaultPermissions rules={rules} zones={zones} onChange={setRules} />
      <div className="mb-2 flex gap-2">
        <input
          aria-label="Account name"
          placeholder="Account name"
          className="rounded bg-gray-800 px-2 py-1"
          value={name}
          onChange={(e) => setName(e.target.value)}
          onKeyDown={(e) => e.key === "Enter" && void grant()}
        />
        <button type="button" className="rounded bg-cyan-700 px-3 py-1" onClick={() => void grant()}>
          Grant Access
        </button>
        <span data-testid="alpha-status" className="self-center text-gray-300">{status}</span>
      </div>
      <input aria-label="Search accounts" placeholder="Search accounts..." className="mb-2 rounded bg-gray-800 px-2 py-1" value={search} onChange={(e) => setSearch(e.target.value)} />
      {rows === null ? (
        <div>Loading...</div>
      ) : shown.length === 0 ? (
        <div>{search.trim() ? "No matches" : "No entries"}</div>
      ) : (
        <table className="w-full max-w-xl">
          <thead>
            <tr className="text-left text-gray-400"><th>Account</th><th>Status</th><th>Remove</th></tr>
          </thead>
          <tbody>
            {shown.map((r) => (
              <tr key={r.account_name}>
                <td>{r.account_name}</td>
                <td>
                  <button type="button" className={r.enabled ? "text-emerald-400" : "text-gray-500"} onClick={() => void toggle(r)}>
                    {r.enabled ? "enabled" : "disabled"}
                  </button>
                </td>
                <td>
                  <button type="button" aria-label={`Remove ${r.account_name}`} className="text-red-400" onClick={() => void remove(r)}>
                    ✕
                  </button>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </div>
  );
}

export function PlayersTab() {
  const [sub, setSub] = useState<"Player Activity" | "Alpha Access">("Player Activity");
  return (
    <div>
      <div className="mb-3 flex gap-2">
        {(["Player Activity", "Alpha Access"] as const).map((s) => (
          <button key={s} type="button" className={`rounded px-3 py-1 text-sm ${sub === s ? "bg-cyan-800" : "bg-gray-800"}`} onClick={() => setSub(s)}>
            {s}
          </button>
        ))}
      </div>
      {sub === "Player Activity" ? <PlayerActivity /> : <AlphaAccess />}
    </div>
  );
}
