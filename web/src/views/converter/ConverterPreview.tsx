// The converter's preview: the image as it is, tiled four by four, or shifted by half so its
// seams cross in the middle; after a conversion, the image against the converted BMP.
import { useEffect, useState } from "react";
import { invoke } from "../../ipc/transport";
import { errorText } from "../../lib/errorText";
import { useAppStore } from "../../stores/useAppStore";
import { offsetModeProblem } from "../../workers/brushKernels";
import { BlendCanvas } from "./BlendCanvas";

type Mode = "normal" | "tile" | "offset" | "blend" | "png" | "bmp" | "side";

function useDataUrl(path: string | null): { url: string | null; error: string | null } {
  const [state, setState] = useState<{ url: string | null; error: string | null }>({ url: null, error: null });
  useEffect(() => {
    if (!path) {
      setState({ url: null, error: null });
      return;
    }
    if (/^(data:|https?:)/.test(path)) {
      setState({ url: path, error: null });
      return;
    }
    let stale = false;
    invoke<string>("read_image_as_data_url", { path }).then(
      (url) => !stale && setState({ url, error: null }),
      (err) => !stale && setState({ url: null, error: "Failed to load image: " + errorText(err) }),
    );
    return () => {
      stale = true;
    };
  }, [path]);
  return state;
}

function Offset({ url }: { url: string }) {
  const [shifted, setShifted] = useState<string | null>(null);
  const [refused, setRefused] = useState<string | null>(null);
  useEffect(() => {
    const img = new Image();
    img.onload = () => {
      const w = img.naturalWidth;
      const h = img.naturalHeight;
      const problem = offsetModeProblem(w, h);
      setRefused(problem);
      if (problem || w === 0 || h === 0) return setShifted(url);
      const canvas = document.createElement("canvas");
      canvas.width = w;
      canvas.height = h;
      const ctx = canvas.getContext("2d");
      if (!ctx) return;
      const dx = Math.floor(w / 2);
      const dy = Math.floor(h / 2);
      for (const [x, y] of [[-dx, -dy], [w - dx, -dy], [-dx, h - dy], [w - dx, h - dy]]) ctx.drawImage(img, x, y);
      setShifted(canvas.toDataURL());
    };
    img.src = url;
  }, [url]);
  return (
    <div className="flex flex-col items-center gap-1">
      {refused ? <span className="text-amber-400">⚠️ {refused}</span> : <span className="text-xs text-gray-400">Seams centered at 50%, 50%</span>}
      {shifted && <img src={shifted} alt="offset preview" className="max-w-full" style={{ imageRendering: "pixelated" }} />}
    </div>
  );
}

export function ConverterPreview() {
  const currentFile = useAppStore((s) => s.currentFile);
  const bmpPath = useAppStore((s) => s.convertedBmpPath);
  const [mode, setMode] = useState<Mode>("normal");
  const image = useDataUrl(currentFile);
  const bmp = useDataUrl(bmpPath);

  const modes: [Mode, string][] = [
    ["normal", "Normal"],
    ["tile", "Seamless (4x4)"],
    ["offset", "Seamless (Offset)"],
    ["blend", "Texture Blend"],
    ...(bmpPath ? ([["png", "PNG Only"], ["bmp", "BMP Only"], ["side", "Side-by-Side"]] as [Mode, string][]) : []),
  ];
  const error = image.error ?? (mode === "bmp" || mode === "side" ? bmp.error : null);
  const img = (url: string | null, alt: string) =>
    url ? <img src={url} alt={alt} className="max-w-full" style={{ imageRendering: "pixelated" }} data-testid={`preview-${alt}`} /> : null;

  return (
    <div className="card-neon flex min-h-0 flex-col gap-2 p-3">
      <div className="flex flex-wrap gap-1">
        {modes.map(([id, label]) => (
          <button key={id} type="button" onClick={() => setMode(id)} className={`rounded px-2 py-0.5 text-xs ${mode === id ? "bg-cyan-500/30 text-cyan-100" : "text-gray-400"}`}>
            {label}
          </button>
        ))}
      </div>
      <div className="flex min-h-[240px] flex-1 items-center justify-center overflow-auto">
        {error ? (
          <span className="text-red-400">{error}</span>
        ) : mode === "blend" ? (
          <BlendCanvas />
        ) : !currentFile ? (
          <span className="text-gray-500">Drop a file or browse to preview</span>
        ) : mode === "tile" && image.url ? (
          <div style={{ width: "100%", height: 480, backgroundImage: `url("${image.url}")`, backgroundRepeat: "repeat", backgroundSize: "25% 25%", imageRendering: "pixelated" }} />
        ) : mode === "offset" && image.url ? (
          <Offset url={image.url} />
        ) : mode === "bmp" ? (
          img(bmp.url, "bmp")
        ) : mode === "side" ? (
          <div className="flex gap-2">
            {img(image.url, "image")}
            {img(bmp.url, "bmp")}
          </div>
        ) : (
          img(image.url, "image")
        )}
      </div>
    </div>
  );
}
