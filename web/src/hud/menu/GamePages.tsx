// The ESC menu's game pages: the live scoreboard, the squad page, the dummy AI settings and the
// command reference.
import { useEffect, useMemo, useState } from "react";
import { useInventoryStore, usePlaygroundStore } from "../../stores/useGameStores";
import { REFERENCE_SECTIONS, searchReference } from "./commandReference";
import { nextSort, sortRows } from "./charts";
import { filterScoreboard, pingCellColour, SCOREBOARD_COLUMNS, scoreboardRows } from "./scoreboard";
import { squadChoices, weaponMatches } from "./gamePageRules";
import type { MenuGameLinks } from "./menuLinks";

const item = "block w-full px-3 py-1 text-left hover:bg-cyan-900/60 disabled:opacity-40";
const PING_CLASS = { green: "text-green-400", yellow: "text-yellow-300", red: "text-red-400" } as const;

export function LiveScoreboard({ game }: { game: MenuGameLinks }) {
  const [, tick] = useState(0);
  const [filter, setFilter] = useState("");
  const [sort, setSort] = useState<{ column: number; descending: boolean } | null>(null);
  const [highlight, setHighlight] = useState<{ column: number; value: unknown } | null>(null);
  useEffect(() => {
    const timer = setInterval(() => tick((v) => v + 1), 400);
    return () => clearInterval(timer);
  }, []);
  const all = scoreboardRows(game.scoreboard());
  const { rows, footer } = filterScoreboard(sort ? sortRows(all, sort.column, sort.descending) : all, filter);
  return (
    <div data-testid="live-scoreboard" className="flex flex-col gap-1">
      <input className="input-neon w-48" placeholder="Filter by name..." value={filter} onChange={(e) => setFilter(e.target.value)} />
      <table className="text-xs">
        <thead>
          <tr>
            {SCOREBOARD_COLUMNS.map((c, i) => (
              <th key={c} className="cursor-pointer px-1" onClick={() => setSort(nextSort(sort, i, all.some((r) => typeof r[i] === "number")))}>{c}</th>
            ))}
          </tr>
        </thead>
        <tbody>
          {rows.map((r, ri) => (
            <tr key={ri}>
              {r.map((c, ci) => {
                const ping = ci === 2 ? pingCellColour(c) : null;
                const lit = highlight?.column === ci && highlight.value === c;
                return (
                  <td key={ci} className={`px-1 ${ping ? PING_CLASS[ping] : ""} ${lit ? "bg-amber-700/50" : ""}`} onClick={() => setHighlight({ column: ci, value: c })}>{c}</td>
                );
              })}
            </tr>
          ))}
        </tbody>
      </table>
      <div className="text-gray-400">{footer}</div>
      <div className="text-gray-500">Click headers to sort · click a value to highlight matches</div>
    </div>
  );
}

export function SquadPage({ game }: { game: MenuGameLinks }) {
  const squad = {
    name: useInventoryStore((s) => s.squadName),
    owner: useInventoryStore((s) => s.squadOwner),
    members: useInventoryStore((s) => s.squadMembers),
    invites: useInventoryStore((s) => s.squadInvitesReceived),
  };
  const [message, setMessage] = useState<string | null>(null);
  const isOwner = squad.owner === "self";
  const ask = (question: string, command: (answer: string) => string) => {
    const answer = window.prompt(question);
    if (answer && answer.trim()) game.runCommand(command(answer.trim()));
  };
  const answerInvite = (verb: "accept" | "reject") => {
    const choice = squadChoices(squad.invites, verb);
    if ("none" in choice) return setMessage(choice.none);
    ask(choice.question, (name) => `?squadiresponse ${verb}:${name}`);
  };
  return (
    <div className="flex flex-col">
      <div className="mb-1">
        {squad.name ? `${squad.name}${isOwner ? " (Owner)" : ""}` : "Not in a squad"}
        {squad.members.length > 0 && <span className="text-gray-400"> · {squad.members.join(", ")}</span>}
      </div>
      {isOwner && (
        <>
          <div className="text-cyan-300">Admin Commands</div>
          <button type="button" className={item} onClick={() => ask("Squad name:password", (a) => `?squadcreate ${a}`)}>Create New...</button>
          <button type="button" className={item} onClick={() => ask("Player to invite", (a) => `?squadinvite add:${a}:${squad.name}`)}>Extend Invitation...</button>
          <button type="button" className={item} onClick={() => ask("Player whose invitation to revoke", (a) => `?squadinvite remove:${a}:${squad.name}`)}>Revoke Invitation...</button>
          <button type="button" className={item} onClick={() => ask("Member to kick", (a) => `?squadkick ${a}`)}>Kick Member...</button>
          <button type="button" className={item} onClick={() => ask("New owner", (a) => `?squadtransfer ${a}`)}>Transfer Ownership...</button>
        </>
      )}
      {!squad.name && <button type="button" className={item} onClick={() => ask("Squad name:password", (a) => `?squadcreate ${a}`)}>Create New...</button>}
      <div className="text-cyan-300">Squad Commands</div>
      <button type="button" className={item} onClick={() => game.runCommand("?squadlist")}>List Online Members</button>
      <button type="button" className={item} onClick={() => game.runCommand("?squadlistinvites squad")}>List Outstanding Invitations</button>
      <div className="text-cyan-300">Personal Commands</div>
      <button type="button" className={item} onClick={() => game.runCommand("?squadlistinvites player")}>List My Invitations</button>
      <button type="button" className={item} onClick={() => answerInvite("accept")}>Accept Invitation...</button>
      <button type="button" className={item} onClick={() => answerInvite("reject")}>Reject Invitation...</button>
      {squad.name && isOwner && (
        <button type="button" className={item} onClick={() => window.confirm("Dissolve squad? This cannot be undone.") && game.runCommand("?squaddissolve")}>Dissolve Squad</button>
      )}
      {squad.name && !isOwner && <button type="button" className={item} onClick={() => game.runCommand("?squadleave")}>Leave Current Squad</button>}
      {message && <div className="text-amber-300">{message}</div>}
    </div>
  );
}

const BEHAVIOURS = [["Stationary", "stationary"], ["Chase Player", "chase"], ["Strafe / Orbit", "strafe"], ["Patrol", "patrol"]] as const;
const COMBAT_STYLES = [["Aggressive (Rush)", "aggressive"], ["Hold Angles (Defensive)", "holdAngles"], ["Push (Strafe Close)", "push"]] as const;

export function DummyConfigPage({ game }: { game: MenuGameLinks }) {
  const config = usePlaygroundStore((s) => s.dummyConfig);
  const set = usePlaygroundStore.getState().setDummyConfig;
  const [search, setSearch] = useState("");
  const [generate, setGenerate] = useState(10);
  const weapons = useMemo(() => game.weapons(), [game]);
  const nameOf = (id: number) => weapons.find((w) => w.id === id)?.name ?? `#${id}`;
  const matches = weaponMatches(weapons, search, config.bannedWeaponIds);
  const waypoints = config.patrolWaypoints;
  return (
    <div className="flex flex-col gap-1">
      <label className="flex items-center gap-2">
        <span className="w-32">AI Behavior</span>
        <select className="input-neon" value={config.aiBehavior} onChange={(e) => set({ aiBehavior: e.target.value })}>
          {BEHAVIOURS.map(([label, v]) => <option key={v} value={v}>{label}</option>)}
        </select>
      </label>
      <div className="flex flex-wrap items-center gap-1">
        <span className="w-32">Weapons</span>
        {config.loadout.map((l) => (
          <button key={l.weaponId} type="button" className="rounded bg-gray-800 px-1" onClick={() => set({ loadout: config.loadout.filter((x) => x.weaponId !== l.weaponId) })}>× {nameOf(l.weaponId)}</button>
        ))}
        <select className="input-neon" value="" onChange={(e) => e.target.value && set({ loadout: [...config.loadout, { weaponId: Number(e.target.value), minRange: 0, maxRange: 9999, priority: config.loadout.length }] })}>
          <option value="">+ Add weapon...</option>
          {weapons.filter((w) => !config.loadout.some((l) => l.weaponId === w.id)).map((w) => <option key={w.id} value={w.id}>{w.name}</option>)}
        </select>
      </div>
      <div className="flex flex-wrap items-center gap-1">
        <span className="w-32">Banned</span>
        {config.bannedWeaponIds.map((id) => (
          <button key={id} type="button" className="rounded bg-gray-800 px-1" onClick={() => set({ bannedWeaponIds: config.bannedWeaponIds.filter((x) => x !== id) })}>× {nameOf(id)}</button>
        ))}
        <input className="input-neon w-48" placeholder="+ Search weapon to ban..." value={search} onChange={(e) => setSearch(e.target.value)} />
      </div>
      {matches.map((w) => (
        <button key={w.id} type="button" className={item} onClick={() => { set({ bannedWeaponIds: [...config.bannedWeaponIds, w.id] }); setSearch(""); }}>{w.name}</button>
      ))}
      <label className="flex items-center gap-2">
        <span className="w-32">Aggressiveness</span>
        <input type="range" min={0} max={100} step={5} value={config.aiAggressiveness} onChange={(e) => set({ aiAggressiveness: Number(e.target.value) })} />
        <span>{config.aiAggressiveness}</span>
      </label>
      <div className="flex items-center gap-2">
        <span className="w-32">Fire Weapon</span>
        <button type="button" className="btn-neon px-2" onClick={() => set({ aiFireEnabled: !config.aiFireEnabled })}>{config.aiFireEnabled ? "ON" : "OFF"}</button>
      </div>
      <label className="flex items-center gap-2">
        <span className="w-32">Combat Style</span>
        <select className="input-neon" value={config.aiCombatStyle} onChange={(e) => set({ aiCombatStyle: e.target.value })}>
          {COMBAT_STYLES.map(([label, v]) => <option key={v} value={v}>{label}</option>)}
        </select>
      </label>
      <div className="mt-1 text-cyan-300">Patrol Waypoints</div>
      <div className="text-gray-400">Enemy {waypoints.enemy.length} · Player {waypoints.player.length}</div>
      <button type="button" className={item} onClick={() => set({ patrolWaypoints: { enemy: [], player: [] } })}>Clear All Waypoints</button>
      <label className="flex items-center gap-2">
        <span className="w-32">Auto-Generate</span>
        <input type="range" min={5} max={50} step={5} value={generate} onChange={(e) => setGenerate(Number(e.target.value))} />
        <span>{generate}</span>
        <button type="button" className="btn-neon px-2" onClick={() => set({ patrolWaypointCount: generate, patrolWaypoints: { ...waypoints, enemy: game.generateWaypoints(generate) } })}>Generate Enemy</button>
        <button type="button" className="btn-neon px-2" onClick={() => set({ patrolWaypointCount: generate, patrolWaypoints: { ...waypoints, player: game.generateWaypoints(generate) } })}>Generate Player</button>
      </label>
    </div>
  );
}

export function CommandReference({ onBack }: { onBack(): void }) {
  const [search, setSearch] = useState("");
  const sections = searchReference(REFERENCE_SECTIONS, search);
  return (
    <div data-testid="command-reference" className="flex flex-col gap-1">
      <div className="flex gap-2">
        <button type="button" className="btn-neon px-2" onClick={onBack}>← Back</button>
        <input className="input-neon flex-1" placeholder="Search commands..." value={search} onChange={(e) => setSearch(e.target.value)} />
      </div>
      {sections.map((s) => (
        <div key={s.title}>
          <div className="mt-1 text-cyan-300">{s.title}</div>
          {s.rows.map((r) => (
            <div key={`${s.title}${r.key}`} className="flex gap-2">
              <span className="w-56 shrink-0 font-mono text-amber-200">{r.key}</span>
              <span>{r.desc}</span>
            </div>
          ))}
        </div>
      ))}
    </div>
  );
}
