// "Skills Editor": a zone's ".rpg" file as a list of skills by category and a detail panel
// with identity, vehicle and reset, inventory changes, thumbnail and skill logic.
import { useEffect, useMemo, useRef, useState } from "react";
import { ResetSkills, type Skill } from "../../formats/rpg";
import { humanizeSkillLogic, compileSkillLogic } from "../../formats/rpg";
import { SkillLogicEditor } from "../../levelViewer/SkillLogicEditor";
import { visibleSkillGroups } from "../../stores/skillEditorStore";
import { skillEditorStore, useSkillEditorStore } from "../../stores/useDataEditorStores";
import { EditorToolbar, Section, SpritePreview, useEditorStartup } from "../vehicle-editor/editorShared";
import { WholeNumberInput } from "../vehicle-editor/FieldInput";
import { insertAtCaret, logicTokens, TOKEN_COLOURS } from "./skillLogicTokens";

const store = () => skillEditorStore.getState();
const RESET_LABELS: [number, string][] = [
  [ResetSkills.NoSkills, "No Skills"], [ResetSkills.AllSkills, "All Skills"], [ResetSkills.OnlySkills, "Only Skills"], [ResetSkills.OnlyAttributes, "Only Attributes"],
];

function Coloured({ logic }: { logic: string }) {
  return (
    <div className="font-mono text-xs">
      {logicTokens(logic).map((t, i) => <span key={i} style={{ color: TOKEN_COLOURS[t.kind] }}>{t.text}</span>)}
    </div>
  );
}

function LogicSection({ skill, update }: { skill: Skill; update(c: Partial<Skill>): void }) {
  const rpgFile = useSkillEditorStore((s) => s.rpgFile);
  const numeric = useRef<HTMLInputElement>(null);
  const [dialog, setDialog] = useState(false);
  const [browse, setBrowse] = useState<string | null>(null);
  const insert = (text: string) => {
    const field = numeric.current;
    const next = insertAtCaret(skill.logic, text, field ? field.selectionStart : null);
    update({ logic: next.text });
    requestAnimationFrame(() => field?.setSelectionRange(next.caret, next.caret));
  };
  const categories = useMemo(() => (rpgFile ? [...visibleSkillGroups(rpgFile, null, "")] : []), [rpgFile]);
  return (
    <div className="flex flex-col gap-2">
      <div className="flex flex-wrap gap-1">
        {[["AND", "&"], ["OR", "|"], ["NOT", "!"], ["(", "("], [")", ")"]].map(([label, op]) => (
          <button key={label} className="btn-neon text-xs" onClick={() => insert(op)}>{label}</button>
        ))}
        <button className="btn-neon text-xs" title="%N → *ClassId = N" onClick={() => insert("%")}>ClassID %</button>
        <button className="btn-neon text-xs" title="@N → *Experience >= N" onClick={() => insert("@")}>Exp @</button>
        <button className="btn-neon text-xs" title="#N → *Points >= N" onClick={() => insert("#")}>Points #</button>
        <button className="btn-neon-magenta text-xs" onClick={() => update({ logic: "" })}>Clear</button>
        <button className="btn-neon text-xs" onClick={() => setDialog(true)}>Skill Logic Editor…</button>
      </div>
      <label className="flex flex-col">
        <span className="text-gray-400">Text (Names)</span>
        <input className="input-neon" placeholder="e.g., Field Medic OR Jump Trooper" value={humanizeSkillLogic(skill.logic, rpgFile)} onChange={(e) => update({ logic: compileSkillLogic(e.target.value, rpgFile) })} />
      </label>
      <label className="flex flex-col">
        <span className="text-gray-400">Numeric (IDs)</span>
        <input ref={numeric} className="input-neon font-mono" data-testid="skill-logic-numeric" placeholder="e.g., 1|2&(!3)" value={skill.logic} onChange={(e) => update({ logic: e.target.value })} />
      </label>
      <Coloured logic={skill.logic} />
      <div className="flex flex-wrap gap-1 text-xs">
        {categories.map(([name]) => (
          <button key={name} className={browse === name ? "btn-neon-magenta" : "btn-neon"} onClick={() => setBrowse(browse === name ? null : name)}>{name}</button>
        ))}
        <button className={browse === "" ? "btn-neon-magenta" : "btn-neon"} onClick={() => setBrowse(browse === "" ? null : "")}>Special Cases</button>
      </div>
      {browse !== null && (
        <div className="flex max-h-40 flex-wrap gap-1 overflow-auto text-xs">
          {browse === ""
            ? ["%", "@", "#"].map((p) => <button key={p} className="btn-neon" onClick={() => insert(p)}>{p}</button>)
            : categories.find(([c]) => c === browse)?.[1].map((s) => (
                <button key={s.skillId} className="btn-neon" onClick={() => insert(String(s.skillId))}>{s.name} [{s.skillId}]</button>
              ))}
        </div>
      )}
      {dialog && <SkillLogicEditor value={skill.logic} externalRpgFile={rpgFile} onChange={(logic) => update({ logic })} onClose={() => setDialog(false)} />}
    </div>
  );
}

function InventorySection({ skill, update }: { skill: Skill; update(c: Partial<Skill>): void }) {
  const itmFile = useSkillEditorStore((s) => s.itmFile);
  const [hideEmpty, setHideEmpty] = useState(false);
  const [search, setSearch] = useState("");
  const items = useMemo(
    () => (itmFile?.items ?? []).filter((i) => search === "" || i.name.toLowerCase().includes(search.toLowerCase()) || String(i.id).includes(search)),
    [itmFile, search],
  );
  const set = (k: number, field: "itemId" | "quantity", v: number) =>
    update({ inventoryMutators: skill.inventoryMutators.map((m, i) => (i === k ? { ...m, [field]: v } : m)) });
  return (
    <div>
      <div className="mb-1 flex gap-2">
        <input className="input-neon" placeholder="Search items..." value={search} onChange={(e) => setSearch(e.target.value)} />
        <label><input type="checkbox" checked={hideEmpty} onChange={(e) => setHideEmpty(e.target.checked)} /> collapse empty</label>
      </div>
      {skill.inventoryMutators.map((m, k) =>
        hideEmpty && m.itemId === 0 ? null : (
          <div key={k} className="flex items-center gap-2">
            <span className="w-6 text-gray-400">{k + 1}</span>
            <select className="input-neon w-64" value={m.itemId} onChange={(e) => set(k, "itemId", Number(e.target.value))}>
              <option value={0}>(none)</option>
              {!items.some((i) => i.id === m.itemId) && m.itemId !== 0 && <option value={m.itemId}>#{m.itemId}</option>}
              {items.map((i) => <option key={i.id} value={i.id}>{i.name} [{i.id}]</option>)}
            </select>
            <WholeNumberInput value={m.quantity} onChange={(v) => set(k, "quantity", v)} />
          </div>
        ),
      )}
    </div>
  );
}

function SkillDetail({ skill }: { skill: Skill }) {
  const vehFile = useSkillEditorStore((s) => s.vehFile);
  const [closed, setClosed] = useState<Set<string>>(new Set());
  const toggle = (id: string) => setClosed((c) => (c.delete(id) ? new Set(c) : new Set(c).add(id)));
  const update = (c: Partial<Skill>) => store().updateSkill(skill.skillId, c);
  const vehicle = vehFile?.items.find((v) => v.id === skill.defaultVehicleId);
  const text = (label: string, field: "name" | "category" | "blobName" | "blobId") => (
    <label className="flex items-center gap-2">
      <span className="w-28 text-gray-400">{label}</span>
      <input className="input-neon w-64" data-testid={`skill-${field}`} value={skill[field]} onChange={(e) => update({ [field]: e.target.value })} />
    </label>
  );
  return (
    <>
      <Section id="identity" title="Identity & Pricing" collapsed={closed.has("identity")} onToggle={toggle}>
        <label className="flex items-center gap-2"><span className="w-28 text-gray-400">Skill ID</span><WholeNumberInput value={skill.skillId} onChange={(v) => update({ skillId: v })} /></label>
        {text("Name", "name")}
        {text("Category", "category")}
        <label className="flex items-center gap-2"><span className="w-28 text-gray-400">Price</span><WholeNumberInput testId="skill-price" value={skill.price} onChange={(v) => update({ price: v })} /></label>
        <label className="flex items-center gap-2"><span className="w-28 text-gray-400">Cash Adjust</span><WholeNumberInput value={skill.cashAdjustment} onChange={(v) => update({ cashAdjustment: v })} /></label>
        <textarea className="input-neon mt-1 w-full" rows={3} value={skill.description} onChange={(e) => update({ description: e.target.value })} />
      </Section>
      <Section id="vehicle" title="Vehicle & Reset" collapsed={closed.has("vehicle")} onToggle={toggle}>
        <div className="flex items-center gap-2">
          <span className="w-28 text-gray-400">Vehicle</span>
          <select className="input-neon w-64" value={skill.defaultVehicleId > 0 ? skill.defaultVehicleId : 0} onChange={(e) => update({ defaultVehicleId: Number(e.target.value) || -1 })}>
            <option value={0}>(None)</option>
            {skill.defaultVehicleId > 0 && !vehicle && <option value={skill.defaultVehicleId}>#{skill.defaultVehicleId}</option>}
            {(vehFile?.items ?? []).map((v) => <option key={v.id} value={v.id}>{v.name} [{v.id}]</option>)}
          </select>
          <SpritePreview blobName={vehicle?.spriteBlobName} blobId={vehicle?.spriteBlobId} />
        </div>
        <label className="flex items-center gap-2">
          <span className="w-28 text-gray-400">Reset</span>
          <select className="input-neon" value={skill.resetSkills} onChange={(e) => update({ resetSkills: Number(e.target.value) })}>
            {RESET_LABELS.map(([v, l]) => <option key={v} value={v}>{l}</option>)}
          </select>
        </label>
        <label><input type="checkbox" checked={skill.resetInventory} onChange={(e) => update({ resetInventory: e.target.checked })} /> Reset Inventory</label>
      </Section>
      <Section id="inventory" title="Inventory" collapsed={closed.has("inventory")} onToggle={toggle}>
        <InventorySection skill={skill} update={update} />
      </Section>
      <Section id="thumbnail" title="Thumbnail" collapsed={closed.has("thumbnail")} onToggle={toggle}>
        {text("BlobName", "blobName")}
        {text("BlobId", "blobId")}
        <SpritePreview blobName={skill.blobName} blobId={skill.blobId} />
      </Section>
      <Section id="logic" title="Skill Logic" collapsed={closed.has("logic")} onToggle={toggle}>
        <LogicSection skill={skill} update={update} />
      </Section>
    </>
  );
}

export default function SkillsEditorView() {
  const rpgFile = useSkillEditorStore((s) => s.rpgFile);
  const filePath = useSkillEditorStore((s) => s.filePath);
  const isDirty = useSkillEditorStore((s) => s.isDirty);
  const selected = useSkillEditorStore((s) => s.selectedSkillId);
  const category = useSkillEditorStore((s) => s.categoryFilter);
  const search = useSkillEditorStore((s) => s.searchQuery);
  const [open, setOpen] = useState<Set<string>>(new Set());
  const [thumbs, setThumbs] = useState(false);
  const seeded = useRef<SkillFileKey>(null);
  useEditorStartup(() => store().rpgFile !== null, () => store().autoLoadFromServerConfig());

  const groups = useMemo(() => visibleSkillGroups(rpgFile, category, search), [rpgFile, category, search]);
  const categories = useMemo(() => (rpgFile ? [...visibleSkillGroups(rpgFile, null, "").keys()] : []), [rpgFile]);
  useEffect(() => {
    // The first display of a file opens its first category and selects its first skill.
    if (!rpgFile || seeded.current === rpgFile) return;
    seeded.current = rpgFile;
    const [first] = groups;
    if (!first) return;
    setOpen((o) => new Set(o).add(first[0]));
    if (store().selectedSkillId === null) store().setSelectedSkillId(first[1][0].skillId);
  }, [rpgFile, groups]);
  const skill = rpgFile?.skills.find((s) => s.skillId === selected) ?? null;

  return (
    <div className="flex h-full flex-col text-sm" data-testid="skills-editor-view">
      <EditorToolbar
        title="Skills Editor"
        filePath={filePath}
        isDirty={isDirty}
        onNew={() => store().newRpgFile()}
        onOpen={() => void store().loadRpgFile()}
        onSave={() => void store().saveRpgFile()}
        onSaveAs={() => void store().saveRpgFileAs()}
        onAuto={() => void store().autoLoadFromServerConfig()}
      >
        <button className="btn-neon" onClick={() => void store().loadItmFile()}>Load ITM</button>
        <button className="btn-neon" onClick={() => void store().loadVehFile()}>Load VEH</button>
      </EditorToolbar>
      <div className="flex min-h-0 flex-1">
        <aside className="flex w-72 shrink-0 flex-col border-r border-cyan-900 p-2">
          <select className="input-neon mb-1" value={category ?? ""} onChange={(e) => store().setCategoryFilter(e.target.value || null)}>
            <option value="">All Categories</option>
            {categories.map((c) => <option key={c} value={c}>{c}</option>)}
          </select>
          <div className="mb-1 flex gap-1">
            <input className="input-neon flex-1" placeholder="Search skills..." value={search} onChange={(e) => store().setSearchQuery(e.target.value)} />
            <button className="btn-neon" title="List or thumbnails" onClick={() => setThumbs(!thumbs)}>{thumbs ? "☰" : "▦"}</button>
          </div>
          <div className="flex-1 overflow-auto" data-testid="skill-list">
            {[...groups].map(([name, skills]) => {
              const shown = open.has(name) || search !== "" || category !== null;
              return (
                <div key={name}>
                  <button className="w-full text-left text-cyan-200" onClick={() => setOpen((o) => (o.delete(name) ? new Set(o) : new Set(o).add(name)))}>
                    {shown ? "▾" : "▸"} {name} ({skills.length})
                  </button>
                  {shown && (
                    <div className={thumbs ? "flex flex-wrap gap-1 pl-2" : ""}>
                      {skills.map((s) => (
                        <button
                          key={s.skillId}
                          title={s.name}
                          className={`${thumbs ? "" : "block w-full truncate pl-4 text-left"} ${s.skillId === selected ? "text-cyan-300" : s.skillId < 0 ? "text-amber-400" : "text-gray-300"}`}
                          onClick={() => store().setSelectedSkillId(s.skillId)}
                        >
                          {thumbs ? <SpritePreview blobName={s.blobName} blobId={s.blobId} size={48} /> : `[${s.skillId}] ${s.name}`}
                        </button>
                      ))}
                    </div>
                  )}
                </div>
              );
            })}
          </div>
          <div className="mt-1 flex gap-1">
            <button className="btn-neon" onClick={() => store().addSkill()}>New</button>
            <button className="btn-neon" disabled={!skill} onClick={() => skill && store().duplicateSkill(skill.skillId)}>Duplicate</button>
            <button className="btn-neon-magenta" disabled={!skill} onClick={() => skill && store().deleteSkill(skill.skillId)}>Del</button>
          </div>
        </aside>
        <main className="flex-1 overflow-auto p-3">
          {!rpgFile && <p className="text-gray-500">Open a .rpg file, or press Auto to load the zone's.</p>}
          {rpgFile && !skill && <p className="text-gray-500">Select a skill.</p>}
          {skill && <SkillDetail key={skill.skillId} skill={skill} />}
        </main>
      </div>
    </div>
  );
}

type SkillFileKey = object | null;
