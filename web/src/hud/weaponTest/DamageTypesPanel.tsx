// Damage radius, inner and outer damage of each damage type.
import { motion } from "motion/react";
import { EditSetChips, useEditSet, type WeaponPanelProps } from "./editSet";
import { NumberBox } from "./widgets";
import { editTargets, shownChild } from "./weaponTestRules";

const TYPES = [
  ["Kinetic", "⦿", "#f59e0b"],
  ["Explosive", "✸", "#f43f5e"],
  ["Electronic", "ϟ", "#eab308"],
  ["Psionic", "◉", "#a855f7"],
  ["Bypass", "➶", "#f97316"],
  ["Energy", "✦", "#10b981"],
] as const;

const n = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? v : 0);

export function DamageTypesPanel({ item, children, update }: WeaponPanelProps) {
  const [set, setSet] = useEditSet(children);
  const shown = children.length ? shownChild(children, set) : item;
  if (!shown) return null;
  const write = (field: string, v: number) => {
    for (const id of editTargets(item, children, set)) update(id, { [field]: v });
  };
  return (
    <div data-testid="damage-panel">
      <EditSetChips children={children} set={set} onSet={setSet} accent="#f43f5e" />
      <div className="grid grid-cols-[1fr_56px_56px_56px] gap-1 text-gray-400">
        <span />
        <span className="text-right">Rad</span>
        <span className="text-right">In</span>
        <span className="text-right">Out</span>
      </div>
      {TYPES.map(([type, icon, colour], i) => (
        <div key={type} className="grid grid-cols-[1fr_56px_56px_56px] items-center gap-1 py-0.5">
          <span style={{ color: colour }} className="flex items-center gap-1">
            <motion.span
              className="inline-block"
              animate={{ scale: [1, 1.15, 1], filter: ["brightness(1)", "brightness(1.4)", "brightness(1)"] }}
              transition={{ duration: 2.5, ease: "easeInOut", repeat: Infinity, delay: 0.35 * i }}
            >
              {icon}
            </motion.span>
            {type}
          </span>
          {(["Radius", "Inner", "Outer"] as const).map((part) => {
            const field = `damage${type}${part}`;
            return <NumberBox key={part} label={`${type} ${part}`} value={n(shown[field])} onChange={(v) => write(field, v)} />;
          })}
        </div>
      ))}
    </div>
  );
}
