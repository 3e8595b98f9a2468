// The misc. options' "Follow Projectile Filter": the weapons of the zone whose shots "Follow
// Projectile" rides, loaded for the current zone when the page opens.
import { useState } from "react";
import { followFilterMatches, readFollowFilter, writeFollowFilter } from "../../stores/followFilter";
import { useItemGroupStore } from "../../stores/useGameStores";

export interface FollowFilterSectionProps {
  weapons(): { id: number; name: string }[];
}

const MAX_MATCHES = 30;

export function FollowFilterSection({ weapons }: FollowFilterSectionProps) {
  const zone = useItemGroupStore((s) => s.zone);
  const [names, setNames] = useState(() => readFollowFilter(zone));
  const [query, setQuery] = useState("");
  const save = (next: string[]) => setNames(writeFollowFilter(zone, next));
  const matches = query ? followFilterMatches(weapons(), query, names).slice(0, MAX_MATCHES) : [];
  return (
    <div data-testid="follow-filter" className="flex flex-col gap-1 border-t border-gray-700 px-2 py-1">
      <span className="font-bold">Follow Projectile Filter</span>
      <span className="text-[11px] text-gray-400">Select weapons to track when using Follow Projectile on a player. Only class inventory weapons shown.</span>
      <div className="flex flex-wrap gap-1">
        {names.map((n) => (
          <button key={n} type="button" className="rounded bg-gray-800 px-1 hover:bg-gray-700" onClick={() => save(names.filter((x) => x !== n))}>
            × {n}
          </button>
        ))}
        {names.length > 0 && (
          <button type="button" className="btn-neon-magenta px-1" onClick={() => save([])}>
            Clear all
          </button>
        )}
      </div>
      <input className="input-neon" placeholder="+ Search weapon to add..." value={query} onChange={(e) => setQuery(e.target.value)} />
      {query && matches.length === 0 && <span className="text-gray-400">No matching weapons</span>}
      {matches.map((w) => (
        <button key={w.id} type="button" className="text-left hover:bg-gray-800" onClick={() => {
          save([...names, w.name]);
          setQuery("");
        }}>
          {w.name}
        </button>
      ))}
    </div>
  );
}
