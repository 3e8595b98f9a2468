// The screen recorder on the page: the game canvas, the media recorder, a downscaled mirror, the
// video folder through the file-system plugin, the back end's remux, the badge and the stop key.
import { chatStore } from "../../chat/chatStore";
import { invoke } from "../../ipc/transport";
import * as fs from "../../ipc/plugins/fs";
import * as path from "../../ipc/plugins/path";
import { ScreenRecorder, type RecorderLike, type ScreenRecorderEnv, type StreamLike } from "../../play/screenRecorder";
import { CAPTURE_FPS } from "../../play/screenRecorderRules";

type CaptureCanvas = HTMLCanvasElement & { captureStream(fps?: number): MediaStream };

const gameCanvas = () => document.querySelector<HTMLCanvasElement>('[data-testid="game-canvas"] canvas');

/** The capture drawn into an opaque canvas of another size, frame by frame. */
function mirrorOf(stream: StreamLike, width: number, height: number): { stream: StreamLike; stop(): void } | null {
  const video = document.createElement("video");
  const canvas = document.createElement("canvas") as CaptureCanvas;
  const ctx = canvas.getContext("2d", { alpha: false });
  if (!ctx || typeof canvas.captureStream !== "function") return null;
  canvas.width = width;
  canvas.height = height;
  ctx.imageSmoothingEnabled = true;
  ctx.imageSmoothingQuality = "high";
  video.muted = true;
  video.playsInline = true;
  video.srcObject = stream as MediaStream;
  let running = true;
  const frameVideo = video as HTMLVideoElement & { requestVideoFrameCallback?: (cb: () => void) => number };
  const draw = () => {
    if (!running) return;
    ctx.drawImage(video, 0, 0, width, height);
    if (frameVideo.requestVideoFrameCallback) frameVideo.requestVideoFrameCallback(draw);
    else requestAnimationFrame(draw);
  };
  void video.play().then(draw).catch(() => {});
  const out = canvas.captureStream(CAPTURE_FPS);
  return {
    stream: out,
    stop: () => {
      running = false;
      out.getTracks().forEach((t) => t.stop());
      video.srcObject = null;
    },
  };
}

function badge(): ScreenRecorderEnv["badge"] {
  let el: HTMLDivElement | null = null;
  let text: HTMLSpanElement | null = null;
  return {
    show(onClick) {
      el?.remove();
      el = document.createElement("div");
      el.dataset.testid = "recorder-badge";
      el.title = "Click (or Ctrl+Shift+R) to stop recording";
      el.style.cssText =
        "position:fixed;top:8px;left:50%;transform:translateX(-50%);z-index:2147483647;display:flex;align-items:center;gap:6px;" +
        "padding:4px 10px;border-radius:6px;background:rgba(0,0,0,0.75);color:#fff;font:600 12px monospace;cursor:pointer";
      const dot = document.createElement("span");
      dot.style.cssText = "width:10px;height:10px;border-radius:50%;background:#ff3030";
      dot.animate?.([{ opacity: 1 }, { opacity: 0.25 }, { opacity: 1 }], { duration: 1000, iterations: Infinity });
      text = document.createElement("span");
      el.append(dot, text);
      el.addEventListener("click", onClick);
      document.body.appendChild(el);
    },
    update(t) {
      if (text) text.textContent = t;
    },
    hide() {
      el?.remove();
      el = text = null;
    },
  };
}

export function browserRecorderEnv(): ScreenRecorderEnv {
  return {
    canvas: gameCanvas,
    supported: () => typeof MediaRecorder !== "undefined" && typeof (HTMLCanvasElement.prototype as Partial<CaptureCanvas>).captureStream === "function",
    isTypeSupported: (mime) => MediaRecorder.isTypeSupported(mime),
    capture: (canvas, fps) => (canvas as CaptureCanvas).captureStream(fps),
    createRecorder: (stream, mimeType, videoBitsPerSecond) => new MediaRecorder(stream as MediaStream, { mimeType, videoBitsPerSecond }) as unknown as RecorderLike,
    makeMirror: mirrorOf,
    storage: localStorage,
    now: () => performance.now(),
    setTimeout: (fn, ms) => setTimeout(fn, ms),
    clearTimeout: (h) => clearTimeout(h as number),
    setInterval: (fn, ms) => setInterval(fn, ms),
    clearInterval: (h) => clearInterval(h as number),
    files: {
      videoDir: () => path.videoDir(),
      join: (...parts) => path.join(...parts),
      mkdir: (p) => fs.mkdir(p, { recursive: true }),
      append: (p, bytes) => fs.writeFile(p, bytes, { append: true }),
      remove: (p) => fs.remove(p),
      rename: (a, b) => fs.rename(a, b),
    },
    remux: (srcPath, dstPath) => invoke<string>("remux_recording", { srcPath, dstPath }),
    download: (blob, name) => {
      const url = URL.createObjectURL(blob);
      const a = document.createElement("a");
      a.href = url;
      a.download = name;
      document.body.appendChild(a);
      a.click();
      a.remove();
      setTimeout(() => URL.revokeObjectURL(url), 10_000);
    },
    badge: badge(),
    keys: {
      listen(onStopKey) {
        const onKey = (e: KeyboardEvent) => {
          if ((e.ctrlKey || e.metaKey) && e.shiftKey && e.code === "KeyR") onStopKey({ repeat: e.repeat });
        };
        window.addEventListener("keydown", onKey);
        return () => window.removeEventListener("keydown", onKey);
      },
    },
    say: (message) => void chatStore().getState().addChatMessage({ message, type: "feedback" }),
    log: (line) => console.log(line),
  };
}

let recorder: ScreenRecorder | null = null;
/** The page's one screen recorder. */
export const screenRecorder = () => (recorder ??= new ScreenRecorder(browserRecorderEnv()));
