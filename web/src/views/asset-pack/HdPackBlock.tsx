// "HD Character Pack": offered in the HD sprites panel while the HD pack is not installed.
import { useEffect, useState } from "react";
import { hdSpriteManager } from "../../render/gpu/hdSpriteManager";
import { hdSwitchOn } from "../../render/gpu/hdSpriteSets";
import { invoke, listen } from "../../ipc/transport";
import { errorText } from "../../lib/errorText";
import type { AssetDownloadProgress, Invoke, Listen } from "../../stores/assetPackStore";
import { downloadHdPack, hdPackMissing, type HdPackDeps } from "./hdPack";

const liveDeps = (): HdPackDeps => ({
  invoke: invoke as Invoke,
  listen: listen as Listen,
  get sprites() {
    return hdSpriteManager();
  },
  hdDisplayOn: hdSwitchOn,
});

export function HdPackBlock({ deps = liveDeps }: { deps?: () => HdPackDeps }) {
  const [shown, setShown] = useState(false);
  const [downloading, setDownloading] = useState(false);
  const [progress, setProgress] = useState<AssetDownloadProgress | null>(null);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    void hdPackMissing(deps().invoke).then((missing) => live && setShown(missing));
    return () => {
      live = false;
    };
  }, [deps]);

  if (!shown) return null;

  const download = async () => {
    setDownloading(true);
    setError(null);
    try {
      await downloadHdPack(deps(), setProgress);
      setShown(false);
    } catch (err) {
      setError(errorText(err));
    } finally {
      setDownloading(false);
      setProgress(null);
    }
  };

  const percent = Math.round(progress?.percentage ?? 0);
  return (
    <div data-testid="hd-character-pack" className="mt-2 rounded border border-amber-700 bg-amber-950/40 p-2">
      <div className="font-semibold">HD Character Pack</div>
      {downloading ? (
        <>
          <div>{progress?.phase ?? "Starting…"}</div>
          <div className="mt-1 h-1.5 w-full rounded bg-slate-700">
            <div className="h-1.5 rounded bg-amber-400" style={{ width: `${percent}%` }} role="progressbar" aria-valuenow={percent} />
          </div>
        </>
      ) : (
        <>
          <div>HD soldier/class models aren't installed — the HD toggle falls back to classic sprites.</div>
          {error && <div className="mt-1 text-red-400">{error}</div>}
          <button type="button" className="mt-1 rounded bg-amber-700 px-2 py-0.5" onClick={() => void download()}>
            Download HD pack (~254 MB)
          </button>
        </>
      )}
    </div>
  );
}
