// "Zone Permissions": the per-account, per-zone play rules, with a per-account editor.
import { useEffect, useState } from "react";
import type { PermissionMode, PermissionRow } from "../../account/adminAccess";
import { deletePermissionRule, editorZones, MODE_BADGES, MODE_CHOICES, modeBadge, savePermission, zoneLabel } from "../../account/adminDashboard";
import { clearZonePermissionCache } from "../../account/services";
import { adminAccess, byName, installZones, joinedZones } from "./adminServices";

const ALL_USERS = "";
const accountKey = (row: PermissionRow) => row.account_name ?? ALL_USERS;
const MODES = Object.keys(MODE_BADGES) as PermissionMode[];

function Badge({ active, label, onClick }: { active: boolean; label: string; onClick(): void }) {
  return (
    <button type="button" className={`rounded px-2 py-0.5 text-xs ${active ? "bg-cyan-700 text-white" : "bg-gray-800 text-gray-400"}`} onClick={onClick}>
      {label}
    </button>
  );
}

export function PermissionsTab() {
  const [rules, setRules] = useState<PermissionRow[] | null>(null);
  const [zones, setZones] = useState<string[]>([]);
  const [accounts, setAccounts] = useState<string[]>([]);
  const [online] = useState(() => new Set(joinedZones()));
  const [selected, setSelected] = useState<string | null>(null);
  const [form, setForm] = useState({ account: "", zone: "", mode: "all" as PermissionMode });
  const [status, setStatus] = useState("");

  const reload = () => void adminAccess.listPermissions().then(setRules);
  useEffect(() => {
    reload();
    void installZones().then(setZones);
    void adminAccess.listAlphaAccess().then((rows) => setAccounts(rows.filter((r) => r.enabled).map((r) => r.account_name).sort(byName)));
  }, []);

  const save = async (account: string | null, zone: string, mode: PermissionMode) => {
    setStatus("Saving...");
    const result = await savePermission(adminAccess, account, zone, mode, clearZonePermissionCache);
    setStatus(result.line);
    if (result.ok) reload();
  };
  const remove = async (id: number | string | undefined) => {
    if (id === undefined) return;
    const result = await deletePermissionRule(adminAccess, id, clearZonePermissionCache);
    setStatus(result.line);
    if (result.ok) reload();
  };
  const add = () => {
    if (!form.zone.trim()) {
      setStatus("Zone cfg is required");
      return;
    }
    void save(form.account.trim() || null, form.zone.trim(), form.mode);
  };

  const all = rules ?? [];
  const byAccount = new Map<string, PermissionRow[]>();
  for (const r of all) byAccount.set(accountKey(r), [...(byAccount.get(accountKey(r)) ?? []), r]);
  const accountList = [...byAccount.keys()].sort((a, b) => (a === ALL_USERS ? -1 : b === ALL_USERS ? 1 : byName(a, b)));
  const accountName = (key: string) => (key === ALL_USERS ? "(all users)" : key);
  const zoneSuggestions = zones.map((z) => z.toLowerCase());
  const onlineOnly = [...online].filter((z) => !zoneSuggestions.includes(z));

  return (
    <div className="text-sm">
      <p className="mb-3 text-gray-400">
        Default (no rule) = <b>spectator-only</b>. Use <code>*</code> for all zones. Click a mode badge to cycle it.
      </p>
      <div className="mb-3 flex flex-wrap items-center gap-2">
        <input list="admin-perm-accounts" aria-label="Account (blank = all)" placeholder="Account (blank = all)" className="rounded bg-gray-800 px-2 py-1" value={form.account} onChange={(e) => setForm({ ...form, account: e.target.value })} />
        <datalist id="admin-perm-accounts">
          {accounts.filter((a) => a.toLowerCase().includes(form.account.trim().toLowerCase())).map((a) => <option key={a} value={a} />)}
        </datalist>
        <input list="admin-perm-zones" aria-label="Zone" placeholder="zone.cfg or *" className="rounded bg-gray-800 px-2 py-1" value={form.zone} onChange={(e) => setForm({ ...form, zone: e.target.value })} />
        <datalist id="admin-perm-zones">
          <option value="*">* (all zones)</option>
          {zoneSuggestions.map((z) => <option key={z} value={z}>{online.has(z) ? `${z} (online)` : z}</option>)}
          {onlineOnly.map((z) => <option key={z} value={z}>{`${z} (online)`}</option>)}
        </datalist>
        <select aria-label="Mode" className="rounded bg-gray-800 py-1" value={form.mode} onChange={(e) => setForm({ ...form, mode: e.target.value as PermissionMode })}>
          {MODE_CHOICES.map(([m, label]) => <option key={m} value={m}>{label}</option>)}
        </select>
        <button type="button" className="rounded bg-cyan-700 px-3 py-1" onClick={add}>Add</button>
        <span data-testid="permission-status" className="text-gray-300">{status}</span>
      </div>
      <div className="flex gap-4">
        <aside className="w-56 shrink-0">
          <div className="mb-1 font-semibold">Accounts ({accountList.length})</div>
          {accountList.map((key) => {
            const own = byAccount.get(key)!;
            const playsAll = own.some((r) => r.zone_cfg === "*" && r.mode === "all");
            return (
              <button key={key || "*all"} type="button" className={`flex w-full justify-between rounded px-2 py-0.5 text-left ${selected === key ? "bg-cyan-900" : ""}`} onClick={() => setSelected(selected === key ? null : key)}>
                <span>{accountName(key)}</span>
                <span className="text-gray-400">{own.length}{playsAll ? " ALL" : ""}</span>
              </button>
            );
          })}
        </aside>
        <section className="flex-1">
          {rules === null ? (
            <div>Loading...</div>
          ) : selected === null ? (
            <>
              <div className="mb-2 text-gray-400">All rules — select an account on the left to edit per-zone</div>
              {all.length === 0 ? (
                <div>No rules. Default = spectator-only.</div>
              ) : (
                accountList.map((key) => (
                  <div key={key || "*all"} className="mb-1">
                    <span className="mr-2">{accountName(key)}</span>
                    {byAccount.get(key)!.map((r) => (
                      <span key={String(r.id)} className="mr-1 rounded bg-gray-800 px-2 py-0.5 text-xs">
                        {zoneLabel(r.zone_cfg)} {modeBadge(r.mode)}{" "}
                        <button type="button" aria-label={`Delete ${r.zone_cfg}`} onClick={() => void remove(r.id)}>×</button>
                      </span>
                    ))}
                  </div>
                ))
              )}
            </>
          ) : (
            <>
              <div className="mb-2">
                <b>{accountName(selected)}</b> <span className="text-gray-400">— click badges to set mode, or set <code>*</code> for all zones</span>
              </div>
              {editorZones(zones, (byAccount.get(selected) ?? []).map((r) => r.zone_cfg)).map((zone) => {
                const rule = (byAccount.get(selected) ?? []).find((r) => r.zone_cfg.toLowerCase() === zone);
                return (
                  <div key={zone} className="mb-1 flex items-center gap-2">
                    <span className="w-48">{zoneLabel(zone)}{online.has(zone) && <span className="ml-1 text-emerald-400">online</span>}</span>
                    {MODES.map((m) => (
                      <Badge
                        key={m}
                        active={rule?.mode === m}
                        label={MODE_BADGES[m]}
                        onClick={() => (rule?.mode === m ? void remove(rule.id) : void save(selected === ALL_USERS ? null : selected, zone, m))}
                      />
                    ))}
                  </div>
                );
              })}
            </>
          )}
        </section>
      </div>
    </div>
  );
}
