// The class screen (F11, "Skills & Classes"): the zone's skills by category with the current
// class marked "ACTIVE" and locked ones "LOCKED"; applying one goes through the store session.
import { useEffect, useMemo, useRef, useState } from "react";
import type { Skill } from "../../formats/rpg";
import { isLocked, skillsByCategory } from "../../itemStore/classes";
import { BROWSE_REPEAT_MS, CLASS_HINT, RepeatGate, stepIndex } from "../../itemStore/storeList";
import { isFireKey } from "./fireKey";
import { ItemIcon } from "./ItemIcon";
import type { StoreSession } from "./storeSession";

export interface ClassScreenProps {
  session: StoreSession;
  trainingRange: boolean;
  terrainAllowsClasses(): boolean;
  onClose(): void;
  say(text: string): void;
  playUiSound(name: string): void;
}

const button = "rounded border border-cyan-500/60 px-2 py-0.5 text-cyan-200 hover:bg-cyan-500/20 disabled:opacity-40";

export function ClassScreen({ session, trainingRange, terrainAllowsClasses, onClose, say, playUiSound }: ClassScreenProps) {
  const groups = useMemo(() => skillsByCategory(session.zoneSkills()), [session]);
  const [category, setCategory] = useState(0);
  const [selectedId, setSelectedId] = useState<number | null>(null);
  const [, setVersion] = useState(0);
  const active = session.currentClass();
  const shown = groups[category]?.[1] ?? [];
  const selected = shown.find((s) => s.skillId === selectedId);
  const gate = useMemo(() => new RepeatGate(BROWSE_REPEAT_MS), []);

  const apply = (skill: Skill | undefined) => {
    if (!skill) return;
    if (isLocked(skill, trainingRange)) {
      playUiSound("noAmmo");
      return;
    }
    const refusal = session.applyClass(skill, { trainingRange, terrainAllowsClasses: terrainAllowsClasses() });
    if (refusal) say(refusal);
    setVersion((v) => v + 1);
  };

  const keys = useRef({ shown, selected, category });
  keys.current = { shown, selected, category };
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const k = keys.current;
      if (e.code === "Escape") {
        e.preventDefault();
        e.stopImmediatePropagation();
        onClose();
        return;
      }
      if (e.code.startsWith("Arrow")) {
        e.preventDefault();
        e.stopImmediatePropagation();
        if (!gate.accept(performance.now())) return;
        const step = e.code === "ArrowUp" || e.code === "ArrowLeft" ? -1 : 1;
        if (e.shiftKey) return setCategory(Math.max(0, stepIndex(k.category, step, groups.length)));
        const at = stepIndex(k.shown.findIndex((s) => s.skillId === k.selected?.skillId), step, k.shown.length);
        if (at >= 0) setSelectedId(k.shown[at].skillId);
        playUiSound("noAmmo");
        return;
      }
      if (isFireKey(e)) {
        e.preventDefault();
        e.stopImmediatePropagation();
        if (!e.repeat) apply(k.selected);
      }
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }); // eslint-disable-line react-hooks/exhaustive-deps

  return (
    <div data-testid="class-screen" data-ui-panel className="absolute left-1/2 top-10 z-20 flex max-h-[80%] w-[44rem] max-w-[96%] -translate-x-1/2 flex-col rounded border border-fuchsia-500/60 bg-gray-950/95 p-2 text-sm text-gray-100">
      <div className="mb-1 flex items-center gap-2">
        <span className="font-bold text-fuchsia-300">Skills &amp; Classes</span>
        <span className="text-gray-400">F11</span>
        <span className="flex-1" />
        <button type="button" className={button} onClick={onClose}>×</button>
      </div>
      <div className="flex min-h-0 flex-1 gap-2">
        <div className="w-36 shrink-0 overflow-auto">
          {groups.map(([name], i) => (
            <div key={name} className={`cursor-pointer px-1 ${i === category ? "bg-fuchsia-700/50" : "hover:bg-gray-800"}`} onClick={() => setCategory(i)}>{name}</div>
          ))}
        </div>
        <div className="min-w-0 flex-1 overflow-auto">
          {shown.map((s) => (
            <div
              key={s.skillId}
              data-testid="class-row"
              className={`flex cursor-pointer items-center gap-2 px-1 ${s.skillId === selectedId ? "bg-fuchsia-700/50" : "hover:bg-gray-800"}`}
              onClick={() => setSelectedId(s.skillId)}
              onDoubleClick={() => apply(s)}
            >
              <ItemIcon size={18} graphic={{ blobName: s.blobName, blobId: s.blobId }} />
              <span className="flex-1 truncate">{s.name}</span>
              {active?.skillId === s.skillId && <span className="text-green-400">ACTIVE</span>}
              {isLocked(s, false) && <span className="text-red-400">LOCKED</span>}
              <span className="text-yellow-300">{s.price > 0 ? `$${s.price}` : ""}</span>
            </div>
          ))}
        </div>
        <div className="w-56 shrink-0 overflow-auto">
          {selected ? (
            <div className="flex flex-col gap-1">
              <div className="font-bold">{selected.name}</div>
              {selected.description && <div className="whitespace-pre-wrap text-gray-300">{selected.description}</div>}
              <button type="button" className={button} disabled={isLocked(selected, trainingRange)} onClick={() => apply(selected)}>Apply</button>
            </div>
          ) : (
            <div className="text-gray-400">Select a class</div>
          )}
        </div>
      </div>
      <div className="mt-1 text-gray-400">{CLASS_HINT}</div>
    </div>
  );
}
