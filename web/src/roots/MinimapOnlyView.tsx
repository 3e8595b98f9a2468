// The "minimap" window: the level's minimap with the main view's rectangle; a click centres the
// main view there.
import { useEffect, useRef, useState } from "react";
import { buildPlaygroundMinimap } from "../hud/playgroundMinimap";
import { usePopoutLevel } from "../levelViewer/usePopoutLevel";
import { generateMinimapInWorker } from "../services/minimapWorker";
import { onSyncMessage, sendSyncMessage } from "../windows/paletteSync";
import { PopoutStatus } from "./PaletteOnlyView";

interface Camera {
  cameraX: number;
  cameraY: number;
  zoom: number;
  viewWidth: number;
  viewHeight: number;
}

const BOX = { width: 800, height: 600 };

export default function MinimapOnlyView() {
  const state = usePopoutLevel(false);
  const level = state.level;
  const canvas = useRef<HTMLCanvasElement>(null);
  const [image, setImage] = useState<HTMLCanvasElement | null>(null);
  const [camera, setCamera] = useState<Camera>({ cameraX: 0, cameraY: 0, zoom: 1, viewWidth: 800, viewHeight: 600 });

  useEffect(() => onSyncMessage((m) => m.type === "CAMERA_CHANGED" && setCamera(m.payload as Camera)), []);
  useEffect(() => {
    if (!level) return;
    let live = true;
    void buildPlaygroundMinimap(level.data, level.floorSprites, level.objectSprites, generateMinimapInWorker).then((built) => {
      if (!live || !built.image) return;
      const c = document.createElement("canvas");
      c.width = built.width;
      c.height = built.height;
      c.getContext("2d")?.putImageData(new ImageData(new Uint8ClampedArray(built.image.pixels), built.width, built.height), 0, 0);
      setImage(c);
    });
    return () => {
      live = false;
    };
  }, [level]);

  const worldW = (level?.data.width ?? 1) * 16;
  const worldH = (level?.data.height ?? 1) * 16;
  const scale = Math.min(BOX.width / worldW, BOX.height / worldH);
  useEffect(() => {
    const ctx = canvas.current?.getContext("2d");
    if (!ctx) return;
    ctx.fillStyle = "#1a1a2a";
    ctx.fillRect(0, 0, BOX.width, BOX.height);
    if (image) {
      ctx.imageSmoothingEnabled = true;
      ctx.drawImage(image, 0, 0, worldW * scale, worldH * scale);
    }
    ctx.strokeStyle = "#00ffff";
    ctx.lineWidth = 2;
    ctx.strokeRect(camera.cameraX * scale, camera.cameraY * scale, camera.viewWidth * scale, camera.viewHeight * scale);
  }, [image, camera, scale, worldW, worldH]);

  if (!level) return <div className="h-screen bg-[#0a0a0f]"><PopoutStatus state={state} /></div>;
  return (
    <div className="h-screen overflow-auto bg-[#0a0a0f]">
      <canvas
        ref={canvas}
        width={BOX.width}
        height={BOX.height}
        aria-label="Minimap"
        onClick={(e) => {
          const r = e.currentTarget.getBoundingClientRect();
          sendSyncMessage({ type: "NAVIGATE_TO", payload: { cameraX: (e.clientX - r.left) / scale, cameraY: (e.clientY - r.top) / scale } });
        }}
      />
    </div>
  );
}
