// "HD Asset Migrator": copies a folder of loose HD sprite or normal-map images into the
// canonical asset tree, numbered from a first frame index.
import { useState } from "react";
import { errorText } from "../../lib/errorText";
import { pickDirectory } from "../../services/fileAccess";
import { CATEGORY_FOLDERS, MAP_OBJECTS, migrateHdFolder, type MigrationKind } from "../../stores/assetMappingTasks";
import { assetFolder, copyFile, listFolder, makeFolder } from "./mappingServices";

export function HdMigrator() {
  const [source, setSource] = useState("");
  const [category, setCategory] = useState<string>(MAP_OBJECTS);
  const [kind, setKind] = useState<MigrationKind>("diffuse");
  const [bloName, setBloName] = useState("");
  const [zpkName, setZpkName] = useState("");
  const [first, setFirst] = useState(1);
  const [log, setLog] = useState<string[]>([]);
  const [busy, setBusy] = useState(false);

  const migrate = async () => {
    setBusy(true);
    try {
      const folder = await assetFolder();
      const result = await migrateHdFolder(
        { sourceFolder: source, assetFolder: folder, category, kind, bloName, zpkName, firstFrameIndex: first },
        { listFolder, makeFolder, copyFile },
      );
      setLog(result.log);
    } catch (err) {
      setLog([`Failed to migrate: ${errorText(err)}`]);
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="flex max-w-3xl flex-col gap-3" data-testid="hd-migrator">
      <h2 className="text-lg text-cyan-300">HD Asset Migrator</h2>
      <p className="text-gray-400">Copy loose HD sprite / normal map folders into the canonical asset tree</p>
      <label className="flex items-center gap-2">
        <span className="w-40">1. Source folder</span>
        <input className="input-neon flex-1" value={source} onChange={(e) => setSource(e.target.value)} />
        <button className="btn-neon" onClick={async () => setSource((await pickDirectory("Source folder")) ?? source)}>Browse…</button>
      </label>
      <label className="flex items-center gap-2">
        <span className="w-40">2. Category</span>
        <select className="input-neon" value={category} onChange={(e) => setCategory(e.target.value)}>
          {CATEGORY_FOLDERS.map((c) => <option key={c} value={c}>{c}</option>)}
        </select>
      </label>
      <label className="flex items-center gap-2">
        <span className="w-40">3. Kind</span>
        <select className="input-neon" value={kind} onChange={(e) => setKind(e.target.value as MigrationKind)}>
          <option value="diffuse">diffuse</option>
          <option value="normal">normal</option>
        </select>
      </label>
      <label className="flex items-center gap-2">
        <span className="w-40">4. Target BLO</span>
        <input className="input-neon flex-1" placeholder="o_rocks.blo" value={bloName} onChange={(e) => setBloName(e.target.value)} />
      </label>
      <label className="flex items-center gap-2">
        <span className="w-40">5. Target ZPK</span>
        <input className="input-neon flex-1" placeholder="rock.zpk" value={zpkName} onChange={(e) => setZpkName(e.target.value)} />
      </label>
      <label className="flex items-center gap-2">
        <span className="w-40">6. First frame index</span>
        <input className="input-neon w-24" type="number" min={0} value={first} onChange={(e) => setFirst(Math.max(0, Math.floor(Number(e.target.value) || 0)))} />
      </label>
      <button className="btn-neon self-start" disabled={busy || !source || !bloName || !zpkName} onClick={migrate}>Migrate</button>
      <pre className="card-neon max-h-80 overflow-auto p-2 text-xs" data-testid="hd-migrator-log">{log.join("\n")}</pre>
    </div>
  );
}
