// The administrators' list, read only (it is managed on the hosted service itself).
import { useEffect, useState } from "react";
import type { AdminRow } from "../../account/adminAccess";
import { adminAccess } from "./adminServices";

export function AdminsTab() {
  const [rows, setRows] = useState<AdminRow[] | null>(null);
  useEffect(() => {
    void adminAccess.listAdmins().then(setRows);
  }, []);
  return (
    <div className="text-sm">
      <p className="mb-3 text-gray-400">Admin accounts (mvk2admin). These users see the Admin Dashboard. Manage via Supabase dashboard.</p>
      {rows === null ? (
        <div>Loading...</div>
      ) : rows.length === 0 ? (
        <div>No entries</div>
      ) : (
        <table className="min-w-80">
          <thead>
            <tr className="text-left text-gray-400">
              <th>Account</th>
              <th>Enabled</th>
            </tr>
          </thead>
          <tbody>
            {rows.map((r) => (
              <tr key={r.account_name}>
                <td>{r.account_name}</td>
                <td>{r.enabled ? "yes" : "no"}</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </div>
  );
}
