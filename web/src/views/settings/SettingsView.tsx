import { ArrowLeft, ChevronDown, ChevronRight, FolderOpen, Plus, X } from "lucide-react";
import { useState, type ReactNode } from "react";
import { openDialog, type OpenDialogOptions } from "../../ipc/shellApi";
import type { AppSettings } from "../../stores/appStore";
import { useAppStore } from "../../stores/useAppStore";
import { useAssetPackStore } from "../../stores/useAssetPackStore";
import { AssetPackSetupDialog } from "../asset-pack/AssetPackSetupDialog";
import { canRemoveCategory, copyTargetEnabled, newCategoryName } from "./settingsLogic";

type TextSetting = {
  [K in keyof AppSettings]: AppSettings[K] extends string ? K : never;
}[keyof AppSettings];

async function browse(current: string, options: OpenDialogOptions, failure: string): Promise<string | null> {
  try {
    const chosen = await openDialog({ multiple: false, defaultPath: current || undefined, ...options });
    return typeof chosen === "string" ? chosen : null;
  } catch (err) {
    console.error(failure, err);
    return null;
  }
}

function Section(props: { title: string; children: ReactNode }) {
  return (
    <section className="card-neon p-5">
      <h2 className="mb-3 text-lg font-semibold text-cyan-300">{props.title}</h2>
      {props.children}
    </section>
  );
}

function PathField(props: {
  label: string;
  field: TextSetting;
  dialog?: OpenDialogOptions;
  failure?: string;
  children?: ReactNode;
}) {
  const value = useAppStore((s) => s[props.field]);
  const setSetting = useAppStore((s) => s.setSetting);
  const onBrowse = async () => {
    const chosen = await browse(
      value,
      props.dialog ?? { directory: true },
      props.failure ?? "Failed to open folder dialog:",
    );
    if (chosen !== null) setSetting(props.field, chosen);
  };
  return (
    <div className="mb-2 grid grid-cols-[9rem_1fr_auto_auto] items-center gap-2">
      <span className="text-sm text-gray-300">{props.label}</span>
      <input
        className="input-neon text-sm"
        aria-label={props.label}
        value={value}
        onChange={(e) => setSetting(props.field, e.target.value)}
      />
      <button type="button" className="btn-neon flex items-center gap-1 text-sm" onClick={onBrowse}>
        <FolderOpen size={14} /> Browse
      </button>
      {props.children ?? <span />}
    </div>
  );
}

function CopyToggle(props: { field: "copyToMapFolder" | "copyToInstall" | "copyToDev"; enabled: boolean; label: string }) {
  const checked = useAppStore((s) => s[props.field]);
  const setSetting = useAppStore((s) => s.setSetting);
  return (
    <label className={`flex items-center gap-1 text-xs ${props.enabled ? "" : "opacity-40"}`} title={props.label}>
      <input
        type="checkbox"
        aria-label={props.label}
        checked={checked && props.enabled}
        disabled={!props.enabled}
        onChange={(e) => setSetting(props.field, e.target.checked)}
      />
      Copy
    </label>
  );
}

function UpscaledAssets() {
  const categories = useAppStore((s) => s.upscaledAssetCategories);
  const defaultCategory = useAppStore((s) => s.defaultUpscaledAssetCategory);
  const setSetting = useAppStore((s) => s.setSetting);
  const add = useAppStore((s) => s.addUpscaledAssetCategory);
  const remove = useAppStore((s) => s.removeUpscaledAssetCategory);
  const [typed, setTyped] = useState("");

  const addTyped = () => {
    const name = newCategoryName(typed, categories);
    if (name === null) return;
    add(name);
    setTyped("");
  };

  return (
    <Section title="Upscaled Assets">
      <PathField label="Directory:" field="upscaledAssetsPath" />
      <div className="mb-3 grid grid-cols-[9rem_1fr] items-center gap-2">
        <span className="text-sm text-gray-300">Default Category:</span>
        <select
          className="input-neon text-sm"
          aria-label="Default Category"
          value={defaultCategory}
          onChange={(e) => setSetting("defaultUpscaledAssetCategory", e.target.value)}
        >
          {categories.map((c) => (
            <option key={c} value={c}>
              {c}
            </option>
          ))}
        </select>
      </div>
      <div className="mb-3 flex flex-wrap gap-2">
        {categories.map((c) => (
          <span key={c} data-category={c} className="flex items-center gap-1 rounded-full border border-fuchsia-400/50 px-3 py-0.5 text-sm">
            {c}
            {canRemoveCategory(categories) && (
              <button type="button" aria-label={`Remove ${c}`} className="cursor-pointer text-gray-400 hover:text-fuchsia-300" onClick={() => remove(c)}>
                <X size={12} />
              </button>
            )}
          </span>
        ))}
      </div>
      <div className="flex gap-2">
        <input
          className="input-neon flex-1 text-sm"
          placeholder="New category"
          aria-label="New category"
          value={typed}
          onChange={(e) => setTyped(e.target.value)}
          onKeyDown={(e) => e.key === "Enter" && addTyped()}
        />
        <button type="button" className="btn-neon flex items-center gap-1 text-sm" onClick={addTyped}>
          <Plus size={14} /> Add Category
        </button>
      </div>
      <p className="mt-3 text-xs text-gray-500">
        Generated images are saved as <code className="text-gray-300">{"{directory}/{category}/{bloName}/{zpkName}_{frameNumber}.png"}</code>
      </p>
    </Section>
  );
}

function AdvancedSettings() {
  const [open, setOpen] = useState(false);
  const editorPath = useAppStore((s) => s.vornexEditorPath);
  const openAfter = useAppStore((s) => s.openEditorAfterConversion);
  const setSetting = useAppStore((s) => s.setSetting);
  return (
    <section className="card-neon p-5">
      <button type="button" className="flex w-full cursor-pointer items-center gap-2 text-lg font-semibold text-cyan-300" onClick={() => setOpen(!open)}>
        {open ? <ChevronDown size={18} /> : <ChevronRight size={18} />} Advanced Settings
      </button>
      {open && (
        <div className="mt-3">
          <label className={`mb-3 flex items-center gap-2 text-sm ${editorPath ? "" : "opacity-40"}`}>
            <input
              type="checkbox"
              checked={openAfter}
              disabled={!editorPath}
              onChange={(e) => setSetting("openEditorAfterConversion", e.target.checked)}
            />
            Open Map Editor automatically after conversion
          </label>
          <PathField
            label="Editor Path:"
            field="vornexEditorPath"
            dialog={{ directory: false, filters: [{ name: "Executable", extensions: ["exe"] }] }}
            failure="Failed to open file dialog:"
          />
          <p className="mt-2 text-xs text-gray-500">
            The legacy editor may ask for administrator permission (a Windows prompt) when it starts.
          </p>
        </div>
      )}
    </section>
  );
}

function AssetPackSection() {
  const status = useAssetPackStore((s) => s.status);
  const [dialogOpen, setDialogOpen] = useState(false);
  const installed = status?.installed === true;
  return (
    <Section title="Asset Pack">
      <div className="text-sm">
        {installed ? (
          <span className="text-green-400">
            Installed <span className="text-gray-400">(v{status?.version ?? "unknown"})</span>
          </span>
        ) : (
          <span className="text-yellow-400">Not Installed</span>
        )}
      </div>
      {status?.path && <div className="break-all text-xs text-gray-400">{status.path}</div>}
      <div className="mt-2 flex gap-2">
        {installed && (
          <button type="button" className="btn-neon px-3 py-1" onClick={() => void useAssetPackStore.getState().openAssetsFolder().catch(() => {})}>
            Open Folder
          </button>
        )}
        <button type="button" className="btn-neon px-3 py-1" onClick={() => setDialogOpen(true)}>
          {installed ? "Re-download" : "Download"}
        </button>
      </div>
      <p className="mt-2 text-sm text-gray-400">The asset pack contains map textures, sprites, projectiles, and UI graphics (~376 MB).</p>
      <AssetPackSetupDialog
        isOpen={dialogOpen}
        onClose={() => setDialogOpen(false)}
        onComplete={() => void useAssetPackStore.getState().checkAssetsInstalled().catch(() => {})}
      />
    </Section>
  );
}

export default function SettingsView() {
  const advancedMode = useAppStore((s) => s.advancedMode);
  const installPath = useAppStore((s) => s.morvaskInstallPath);
  const devPath = useAppStore((s) => s.morvaskDevPath);
  const setSetting = useAppStore((s) => s.setSetting);
  const setActiveView = useAppStore((s) => s.setActiveView);

  return (
    <div className="mx-auto flex max-w-3xl flex-col gap-5 p-8">
      <div className="flex items-center gap-4">
        <button type="button" aria-label="Back" className="btn-neon p-2" onClick={() => setActiveView("home")}>
          <ArrowLeft size={18} />
        </button>
        <h1 className="text-glow text-3xl font-bold text-cyan-300">Settings</h1>
      </div>

      <Section title="Interface Mode">
        <label className="flex items-center gap-2">
          <input type="checkbox" checked={advancedMode} onChange={(e) => setSetting("advancedMode", e.target.checked)} />
          Advanced Mode
        </label>
        <p className="mt-1 text-sm text-gray-400">
          {advancedMode
            ? "Showing all features including experimental tools and development utilities"
            : "Showing simplified interface with core features only"}
        </p>
      </Section>

      <AssetPackSection />

      <Section title="Copy Files To">
        <PathField label="Map Folder:" field="mapFolderPath">
          <CopyToggle field="copyToMapFolder" enabled label="Copy to map folder" />
        </PathField>
        <PathField label="Install Directory:" field="morvaskInstallPath">
          <CopyToggle field="copyToInstall" enabled={copyTargetEnabled(installPath)} label="Copy to install directory" />
        </PathField>
        <PathField label="Dev Directory:" field="morvaskDevPath">
          <CopyToggle field="copyToDev" enabled={copyTargetEnabled(devPath)} label="Copy to dev directory" />
        </PathField>
      </Section>

      <UpscaledAssets />

      <Section title="AI Tools">
        <PathField label="Upscaled Sheets:" field="upscaledSheetsPath" />
        <PathField label="Director Runs:" field="aiDirectorRunsPath" />
      </Section>

      <Section title="Floor Textures">
        <PathField label="Directory:" field="floorTexturesPath" />
        <p className="text-xs text-gray-500">
          Without a folder here, the map editor uses <code className="text-gray-300">[upscaled assets parent]/map textures</code>.
        </p>
      </Section>

      <AdvancedSettings />
    </div>
  );
}
