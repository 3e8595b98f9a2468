// Where brush strokes run: on the CPU, in the brush worker, as a WebGL fragment program, or in
// the back end's blend commands. "auto" takes the first of WebGL, worker and native that is
// available, else the CPU. Every path edits the given image's pixels.
import { invoke } from "../../ipc/transport";
import {
  blendBrushDab, seamlessEdgeDab, type BlendMode, type EdgeSet, type Rgba,
} from "../../workers/brushKernels";
import type { BrushAnswer, BrushRequest, BrushRequestType } from "../../workers/brushProtocol";
import type { BrushProcessingMode } from "../../stores/blendStore";

export type BrushPath = Exclude<BrushProcessingMode, "auto">;

export interface Stroke {
  /** "seamless-edge" pulls edge bands toward their wrap-around partners; "blend" paints `blend`. */
  kind: "seamless-edge" | "blend";
  points: [number, number][];
  radius: number;
  strength: number;
  mode: BlendMode;
  edges: EdgeSet;
  blend: Rgba | null;
}

// ---- worker ---------------------------------------------------------------------------------

interface BrushWorkerLike {
  postMessage(message: unknown, transfer?: Transferable[]): void;
  onmessage: ((e: MessageEvent) => void) | null;
  onerror: ((e: ErrorEvent) => void) | null;
}

let worker: BrushWorkerLike | null = null;
let workerReady: Promise<boolean> | null = null;
let nextId = 1;
const waiting = new Map<number, (answer: BrushAnswer) => void>();

function startWorker(): Promise<boolean> {
  if (workerReady) return workerReady;
  workerReady = new Promise<boolean>((resolve) => {
    try {
      if (typeof Worker === "undefined") return resolve(false);
      const w = new Worker(new URL("../../workers/brush.worker.ts", import.meta.url), { type: "module" }) as unknown as BrushWorkerLike;
      w.onmessage = (e) => {
        const msg = e.data as { type: string; id?: number };
        if (msg.type === "ready") return resolve(true);
        const done = waiting.get(msg.id ?? -1);
        if (!done) return;
        waiting.delete(msg.id!);
        done(msg as BrushAnswer);
      };
      w.onerror = () => {
        for (const [id, done] of waiting) done({ type: "error", id, imageData: null, error: "Brush worker crashed" });
        waiting.clear();
        worker = null;
        workerReady = null;
        resolve(false);
      };
      worker = w;
    } catch {
      resolve(false);
    }
  });
  return workerReady;
}

async function strokeInWorker(image: Rgba, stroke: Stroke): Promise<void> {
  if (!(await startWorker()) || !worker) throw new Error("Brush worker is not available");
  const id = nextId++;
  // The image's own buffer moves to the worker and back; a view into a larger buffer is copied.
  const whole = image.data.byteOffset === 0 && image.data.byteLength === image.data.buffer.byteLength;
  const pixels = whole ? image.data : new Uint8ClampedArray(image.data);
  const blendCopy = stroke.blend ? new Uint8ClampedArray(stroke.blend.data) : null;
  const type: BrushRequestType = stroke.kind === "blend" ? "applyBlendBrush" : "applySeamlessEdgeBrush";
  const request: BrushRequest = {
    type, id,
    imageData: { data: pixels.buffer as ArrayBuffer, width: image.width, height: image.height },
    blendData: blendCopy && stroke.blend ? { data: blendCopy.buffer, width: stroke.blend.width, height: stroke.blend.height } : null,
    params: { radius: stroke.radius, strength: stroke.strength, mode: stroke.mode, ...stroke.edges },
    strokePoints: stroke.points,
  };
  const answer = await new Promise<BrushAnswer>((resolve) => {
    waiting.set(id, resolve);
    worker!.postMessage(request, [pixels.buffer as ArrayBuffer, ...(blendCopy ? [blendCopy.buffer] : [])]);
  });
  if (answer.type === "error") {
    if (whole && answer.imageData) image.data = new Uint8ClampedArray(answer.imageData.data);
    throw new Error(answer.error);
  }
  image.data = new Uint8ClampedArray(answer.imageData.data);
}

// ---- WebGL ----------------------------------------------------------------------------------

const VERTEX = `#version 300 es
in vec2 a_pos; out vec2 v_px; uniform vec2 u_size;
void main() { v_px = (a_pos * 0.5 + 0.5) * u_size; gl_Position = vec4(a_pos, 0.0, 1.0); }`;

// Mirrors the CPU kernels: the linear fall-off, the five modes, and the seamless edge partner.
const FRAGMENT = `#version 300 es
precision highp float;
in vec2 v_px; out vec4 o;
uniform sampler2D u_base; uniform sampler2D u_blend;
uniform vec2 u_size; uniform vec2 u_blendSize; uniform vec2 u_center; uniform float u_radius; uniform float u_strength;
uniform int u_mode; uniform int u_kind; uniform vec2 u_partner;
vec4 texel(sampler2D t, vec2 p) { return texelFetch(t, ivec2(p), 0); }
void main() {
  vec2 p = floor(v_px);
  vec4 b = texel(u_base, p);
  float d = distance(p, u_center);
  if (d > u_radius) { o = b; return; }
  float w = (1.0 - d / u_radius) * u_strength;
  vec3 bc = b.rgb * 255.0;
  vec3 t;
  if (u_kind == 1) {
    float e = 2.0 * u_radius;
    vec2 q = p;
    if (u_partner.x > 0.5) q.x = p.x < e ? u_size.x - e + p.x : (p.x >= u_size.x - e ? p.x - (u_size.x - e) : p.x);
    if (u_partner.y > 0.5) q.y = p.y < e ? u_size.y - e + p.y : (p.y >= u_size.y - e ? p.y - (u_size.y - e) : p.y);
    q = clamp(q, vec2(0.0), u_size - 1.0);
    t = texel(u_base, q).rgb * 255.0;
  } else {
    vec3 s = texel(u_blend, mod(p, u_blendSize)).rgb * 255.0;
    if (u_mode == 1) t = bc * s / 255.0;
    else if (u_mode == 2) t = mix(255.0 - 2.0 * (255.0 - bc) * (255.0 - s) / 255.0, 2.0 * bc * s / 255.0, step(bc, vec3(127.5)));
    else if (u_mode == 3) t = 255.0 - (255.0 - bc) * (255.0 - s) / 255.0;
    else if (u_mode == 4) t = min(bc + s, vec3(255.0));
    else t = s;
  }
  o = vec4(floor(clamp(mix(bc, t, w), 0.0, 255.0) + 0.5) / 255.0, b.a);
}`;

interface GlBrush {
  gl: WebGL2RenderingContext;
  program: WebGLProgram;
}

let glBrush: GlBrush | null | undefined;

function makeGl(): GlBrush | null {
  try {
    const canvas = typeof OffscreenCanvas !== "undefined" ? new OffscreenCanvas(1, 1) : document.createElement("canvas");
    const gl = canvas.getContext("webgl2", { premultipliedAlpha: false, preserveDrawingBuffer: true }) as WebGL2RenderingContext | null;
    if (!gl) return null;
    const shader = (type: number, text: string) => {
      const s = gl.createShader(type)!;
      gl.shaderSource(s, text);
      gl.compileShader(s);
      if (!gl.getShaderParameter(s, gl.COMPILE_STATUS)) throw new Error(gl.getShaderInfoLog(s) ?? "shader");
      return s;
    };
    const program = gl.createProgram()!;
    gl.attachShader(program, shader(gl.VERTEX_SHADER, VERTEX));
    gl.attachShader(program, shader(gl.FRAGMENT_SHADER, FRAGMENT));
    gl.linkProgram(program);
    if (!gl.getProgramParameter(program, gl.LINK_STATUS)) return null;
    gl.useProgram(program);
    const buffer = gl.createBuffer();
    gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]), gl.STATIC_DRAW);
    const at = gl.getAttribLocation(program, "a_pos");
    gl.enableVertexAttribArray(at);
    gl.vertexAttribPointer(at, 2, gl.FLOAT, false, 0, 0);
    gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
    return { gl, program };
  } catch {
    return null;
  }
}

export function webglAvailable(): boolean {
  if (glBrush === undefined) glBrush = makeGl();
  return glBrush !== null;
}

function upload(gl: WebGL2RenderingContext, unit: number, img: Rgba): WebGLTexture {
  const tex = gl.createTexture()!;
  gl.activeTexture(gl.TEXTURE0 + unit);
  gl.bindTexture(gl.TEXTURE_2D, tex);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
  const bytes = new Uint8Array(img.data.buffer, img.data.byteOffset, img.data.byteLength);
  gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA8, img.width, img.height, 0, gl.RGBA, gl.UNSIGNED_BYTE, bytes);
  return tex;
}

const MODE_NUMBER: Record<BlendMode, number> = { normal: 0, multiply: 1, overlay: 2, screen: 3, add: 4 };

function strokeOnGpu(image: Rgba, stroke: Stroke): void {
  if (!webglAvailable() || !glBrush) throw new Error("WebGL is not available");
  const { gl, program } = glBrush;
  const canvas = gl.canvas as HTMLCanvasElement | OffscreenCanvas;
  canvas.width = image.width;
  canvas.height = image.height;
  gl.viewport(0, 0, image.width, image.height);
  const u = (name: string) => gl.getUniformLocation(program, name);
  const blend = stroke.blend ?? image;
  const blendTex = upload(gl, 1, blend);
  gl.uniform1i(u("u_base"), 0);
  gl.uniform1i(u("u_blend"), 1);
  gl.uniform2f(u("u_size"), image.width, image.height);
  gl.uniform2f(u("u_blendSize"), blend.width, blend.height);
  gl.uniform1f(u("u_radius"), stroke.radius);
  gl.uniform1f(u("u_strength"), stroke.strength);
  gl.uniform1i(u("u_mode"), MODE_NUMBER[stroke.mode]);
  const out = new Uint8Array(image.width * image.height * 4);
  for (const [x, y] of stroke.points) {
    const baseTex = upload(gl, 0, image);
    let kind = 0;
    let partner = [0, 0];
    if (stroke.kind === "seamless-edge") {
      const e = 2 * stroke.radius;
      const nearX = (stroke.edges.left && x < e) || (stroke.edges.right && x >= image.width - e);
      const nearY = (stroke.edges.top && y < e) || (stroke.edges.bottom && y >= image.height - e);
      // The smoothing away from edges reads four neighbours of a snapshot: the CPU kernel does it.
      if (!nearX && !nearY) {
        gl.deleteTexture(baseTex);
        seamlessEdgeDab(image, x, y, { radius: stroke.radius, strength: stroke.strength, ...stroke.edges });
        continue;
      }
      kind = 1;
      partner = [nearX ? 1 : 0, nearY ? 1 : 0];
    }
    gl.uniform1i(u("u_kind"), kind);
    gl.uniform2f(u("u_partner"), partner[0], partner[1]);
    gl.uniform2f(u("u_center"), x, y);
    gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
    gl.readPixels(0, 0, image.width, image.height, gl.RGBA, gl.UNSIGNED_BYTE, out);
    image.data.set(out);
    gl.deleteTexture(baseTex);
  }
  gl.deleteTexture(blendTex);
}

// ---- native and CPU -------------------------------------------------------------------------

// The back-end commands take and answer the pixels as a JSON array of numbers, up to four
// characters per channel. Past 1024 × 1024 the request (and the arrays the page builds for it
// and for the answer) grows to hundreds of megabytes and the page runs out of memory, so larger
// textures never take this path.
export const NATIVE_BRUSH_MAX_PIXELS = 1024 * 1024;

/** Why the native path cannot paint a width × height texture, or null when it can. */
export function nativeBrushProblem(width: number, height: number): string | null {
  if (width * height <= NATIVE_BRUSH_MAX_PIXELS) return null;
  return (
    `Native (Back End) brush takes textures up to ${NATIVE_BRUSH_MAX_PIXELS.toLocaleString("en-US")} pixels ` +
    `(1024 × 1024); this one is ${width} × ${height}. Choose another processing mode.`
  );
}

async function strokeNative(image: Rgba, stroke: Stroke): Promise<void> {
  const problem = nativeBrushProblem(image.width, image.height);
  if (problem) throw new Error(problem);
  const base = { imageData: Array.from(image.data), width: image.width, height: image.height };
  const radius = Math.max(1, Math.round(stroke.radius));
  const points = stroke.points.map(([x, y]) => [Math.max(0, Math.round(x)), Math.max(0, Math.round(y))]);
  const answer =
    points.length === 1
      ? await invoke<number[]>("apply_brush_blend", { ...base, x: points[0][0], y: points[0][1], radius, strength: stroke.strength })
      : await invoke<number[]>("apply_brush_stroke_batch", { ...base, strokes: points, radius, strength: stroke.strength });
  if (!Array.isArray(answer) || answer.length !== image.data.length) throw new Error("the back end answered a buffer of another size");
  image.data.set(answer);
}

function strokeOnCpu(image: Rgba, stroke: Stroke): void {
  for (const [x, y] of stroke.points) {
    if (stroke.kind === "blend" && stroke.blend) blendBrushDab(image, stroke.blend, x, y, stroke.radius, stroke.strength, stroke.mode);
    else seamlessEdgeDab(image, x, y, { radius: stroke.radius, strength: stroke.strength, ...stroke.edges });
  }
}

/** The path "auto" stands for: WebGL, then the worker, then native; the CPU when none is. */
export function resolveBrushPath(mode: BrushProcessingMode, available: { webgl: boolean; worker: boolean; native: boolean }): BrushPath {
  if (mode !== "auto") return mode;
  if (available.webgl) return "webgl";
  if (available.worker) return "worker";
  if (available.native) return "native";
  return "cpu";
}

/** The paths that can paint a width × height texture here. */
export const brushPathsAvailable = (width: number, height: number) => ({
  webgl: webglAvailable(),
  worker: typeof Worker !== "undefined",
  native: nativeBrushProblem(width, height) === null,
});

/**
 * Runs a stroke on `path`. A failed native stroke keeps the image unchanged (logged); the other
 * paths fall back to the CPU when they fail, so a stroke is never lost.
 */
export async function runStroke(path: BrushPath, image: Rgba, stroke: Stroke): Promise<void> {
  if (stroke.points.length === 0) return;
  try {
    if (path === "webgl") return strokeOnGpu(image, stroke);
    if (path === "worker") return await strokeInWorker(image, stroke);
    if (path === "native") return await strokeNative(image, stroke);
  } catch (err) {
    if (path === "native") {
      console.error("[Blend] native brush stroke failed:", err);
      return;
    }
    console.error(`[Blend] ${path} brush stroke failed, painting on the CPU:`, err);
  }
  strokeOnCpu(image, stroke);
}
