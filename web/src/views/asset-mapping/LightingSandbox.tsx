// "Lighting Lab — HD Sprite + Normal Map Sandbox": a WebGL canvas that lights an HD diffuse
// image with its normal map and a point light that follows the mouse (or orbits).
import { useEffect, useRef, useState } from "react";
import { errorText } from "../../lib/errorText";
import { pickOpenFile } from "../../services/fileAccess";
import { invoke } from "../../ipc/transport";

export interface LightSettings {
  height: number;
  intensity: number;
  ambient: number;
  specularStrength: number;
  specularPower: number;
  normalStrength: number;
  flipGreen: boolean;
  autoOrbit: boolean;
  color: [number, number, number];
}

export const DEFAULT_LIGHT: LightSettings = {
  height: 0.35, intensity: 2.5, ambient: 0.25, specularStrength: 0.6, specularPower: 32, normalStrength: 1,
  flipGreen: false, autoOrbit: false, color: [1, 1, 1],
};

const VERTEX = `attribute vec2 p; varying vec2 uv;
void main() { uv = vec2(p.x * 0.5 + 0.5, 0.5 - p.y * 0.5); gl_Position = vec4(p, 0.0, 1.0); }`;

const FRAGMENT = `precision mediump float;
varying vec2 uv;
uniform sampler2D diffuseMap, normalMap;
uniform vec3 light, lightColor;
uniform float aspect, intensity, ambient, specStrength, specPower, normalStrength, flipGreen;
void main() {
  vec4 base = texture2D(diffuseMap, uv);
  if (base.a < 0.01) discard;
  vec3 n = texture2D(normalMap, uv).rgb * 2.0 - 1.0;
  if (flipGreen > 0.5) n.y = -n.y;
  n.xy *= normalStrength;
  n = normalize(n);
  vec3 toLight = vec3((light.x - uv.x) * aspect, light.y - uv.y, light.z);
  float d = length(toLight);
  vec3 L = normalize(toLight);
  float diffuse = max(dot(n, L), 0.0);
  float attenuation = intensity / (1.0 + 2.0 * d + 4.0 * d * d);
  vec3 H = normalize(L + vec3(0.0, 0.0, 1.0));
  float specular = pow(max(dot(n, H), 0.0), specPower) * specStrength;
  vec3 colour = base.rgb * (ambient + lightColor * diffuse * attenuation) + lightColor * specular * attenuation;
  gl_FragColor = vec4(colour, base.a);
}`;

function program(gl: WebGLRenderingContext): WebGLProgram {
  const shader = (type: number, source: string) => {
    const s = gl.createShader(type)!;
    gl.shaderSource(s, source);
    gl.compileShader(s);
    if (!gl.getShaderParameter(s, gl.COMPILE_STATUS)) throw new Error(gl.getShaderInfoLog(s) ?? "shader failed");
    return s;
  };
  const p = gl.createProgram()!;
  gl.attachShader(p, shader(gl.VERTEX_SHADER, VERTEX));
  gl.attachShader(p, shader(gl.FRAGMENT_SHADER, FRAGMENT));
  gl.linkProgram(p);
  if (!gl.getProgramParameter(p, gl.LINK_STATUS)) throw new Error(gl.getProgramInfoLog(p) ?? "link failed");
  return p;
}

function texture(gl: WebGLRenderingContext, unit: number, image: TexImageSource | null) {
  const t = gl.createTexture();
  gl.activeTexture(gl.TEXTURE0 + unit);
  gl.bindTexture(gl.TEXTURE_2D, t);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR);
  if (image) gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, image);
  // A flat normal (pointing at the viewer) when no normal map is chosen.
  else gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 1, 1, 0, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array([128, 128, 255, 255]));
}

async function loadImage(path: string): Promise<HTMLImageElement> {
  const img = new Image();
  img.src = await invoke<string>("read_image_as_data_url", { path });
  await img.decode();
  return img;
}

export function LightingSandbox() {
  const canvas = useRef<HTMLCanvasElement>(null);
  const [settings, setSettings] = useState(DEFAULT_LIGHT);
  const [images, setImages] = useState<{ diffuse: HTMLImageElement | null; normal: HTMLImageElement | null }>({ diffuse: null, normal: null });
  const [message, setMessage] = useState("");
  const lightAt = useRef({ x: 0.5, y: 0.5 });
  const live = useRef(settings);
  live.current = settings;

  useEffect(() => {
    const c = canvas.current;
    const gl = c?.getContext("webgl", { premultipliedAlpha: false });
    if (!c || !gl || !images.diffuse) return;
    let frame = 0;
    try {
      c.width = images.diffuse.naturalWidth;
      c.height = images.diffuse.naturalHeight;
      gl.viewport(0, 0, c.width, c.height);
      const p = program(gl);
      gl.useProgram(p);
      const buffer = gl.createBuffer();
      gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
      gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]), gl.STATIC_DRAW);
      const at = gl.getAttribLocation(p, "p");
      gl.enableVertexAttribArray(at);
      gl.vertexAttribPointer(at, 2, gl.FLOAT, false, 0, 0);
      texture(gl, 0, images.diffuse);
      texture(gl, 1, images.normal);
      const u = (name: string) => gl.getUniformLocation(p, name);
      gl.uniform1i(u("diffuseMap"), 0);
      gl.uniform1i(u("normalMap"), 1);
      const draw = (time: number) => {
        const s = live.current;
        const light = s.autoOrbit ? { x: 0.5 + 0.35 * Math.cos(time / 1000), y: 0.5 + 0.35 * Math.sin(time / 1000) } : lightAt.current;
        gl.uniform3f(u("light"), light.x, light.y, s.height);
        gl.uniform3f(u("lightColor"), ...s.color);
        gl.uniform1f(u("aspect"), c.width / c.height);
        gl.uniform1f(u("intensity"), s.intensity);
        gl.uniform1f(u("ambient"), s.ambient);
        gl.uniform1f(u("specStrength"), s.specularStrength);
        gl.uniform1f(u("specPower"), s.specularPower);
        gl.uniform1f(u("normalStrength"), s.normalStrength);
        gl.uniform1f(u("flipGreen"), s.flipGreen ? 1 : 0);
        gl.clearColor(0.04, 0.04, 0.06, 1);
        gl.clear(gl.COLOR_BUFFER_BIT);
        gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
        frame = requestAnimationFrame(draw);
      };
      frame = requestAnimationFrame(draw);
    } catch (err) {
      setMessage(`Lighting failed: ${errorText(err)}`);
    }
    return () => cancelAnimationFrame(frame);
  }, [images]);

  const choose = async (which: "diffuse" | "normal") => {
    const path = await pickOpenFile({ title: which === "diffuse" ? "HD diffuse image" : "Normal map", filterName: "Images", extensions: ["png"] });
    if (!path) return;
    try {
      const img = await loadImage(path);
      setImages((prev) => ({ ...prev, [which]: img }));
    } catch (err) {
      setMessage(`Failed to load image: ${errorText(err)}`);
    }
  };
  const slider = (label: string, key: keyof LightSettings, min: number, max: number, step: number) => (
    <label className="flex items-center gap-2">
      <span className="w-32 text-gray-400">{label}</span>
      <input type="range" min={min} max={max} step={step} value={settings[key] as number} onChange={(e) => setSettings({ ...settings, [key]: Number(e.target.value) })} />
      <span className="w-12">{settings[key] as number}</span>
    </label>
  );

  return (
    <div className="flex gap-4">
      <div className="flex flex-col gap-2">
        <h2 className="text-lg text-cyan-300">Lighting Lab — HD Sprite + Normal Map Sandbox</h2>
        <div className="flex gap-2">
          <button className="btn-neon" onClick={() => choose("diffuse")}>Diffuse…</button>
          <button className="btn-neon" onClick={() => choose("normal")}>Normal map…</button>
        </div>
        {slider("Light height", "height", 0.01, 2, 0.01)}
        {slider("Intensity", "intensity", 0, 10, 0.1)}
        {slider("Ambient", "ambient", 0, 1, 0.01)}
        {slider("Specular", "specularStrength", 0, 2, 0.05)}
        {slider("Power", "specularPower", 1, 128, 1)}
        {slider("Normal strength", "normalStrength", 0, 3, 0.05)}
        <label><input type="checkbox" checked={settings.flipGreen} onChange={(e) => setSettings({ ...settings, flipGreen: e.target.checked })} /> Flip green (DX→OGL)</label>
        <label><input type="checkbox" checked={settings.autoOrbit} onChange={(e) => setSettings({ ...settings, autoOrbit: e.target.checked })} /> Auto-orbit</label>
        <span className="text-gray-400">{message}</span>
      </div>
      <canvas
        ref={canvas}
        className="max-h-[40rem] max-w-full border border-cyan-900"
        onMouseMove={(e) => {
          const r = e.currentTarget.getBoundingClientRect();
          lightAt.current = { x: (e.clientX - r.left) / r.width, y: (e.clientY - r.top) / r.height };
        }}
      />
    </div>
  );
}
