// The normal-lit mesh of HD sprites: a unit quad from (0, 0) to (1, 1) scaled to the sprite, lit in
// its fragment program by ambient light, a sun and up to six point lights through the sprite's
// normal map. One geometry and one compiled program pair serve every mesh.
import { GlProgram, GpuProgram, Mesh, Shader, Texture, UniformGroup, type MeshGeometry, type TextureSource } from "pixi.js";
import { quadGeometry, uvFrameOf } from "./gpuTextures";
import { MAX_MESH_LIGHTS, type MeshLight, type NormalLighting } from "./normalLighting";

// Per-light values sit in vec4 slots (first components used) so both forms share one layout.
const GL_VERTEX = /* glsl */ `
in vec2 aPosition;
in vec2 aUV;
out vec2 vUV;
out vec2 vUVN;
out vec2 vLocal;
out vec4 vColor;
uniform mat3 uProjectionMatrix;
uniform mat3 uWorldTransformMatrix;
uniform vec4 uWorldColorAlpha;
uniform mat3 uTransformMatrix;
uniform vec4 uColor;
uniform vec4 uUVFrame;
uniform vec4 uUVFrameN;
void main() {
  mat3 mvp = uProjectionMatrix * uWorldTransformMatrix * uTransformMatrix;
  gl_Position = vec4((mvp * vec3(aPosition, 1.0)).xy, 0.0, 1.0);
  vUV = uUVFrame.xy + aUV * uUVFrame.zw;
  vUVN = uUVFrameN.xy + aUV * uUVFrameN.zw;
  vLocal = aPosition;
  vColor = uColor * uWorldColorAlpha;
}`;

const GL_FRAGMENT = /* glsl */ `
in vec2 vUV;
in vec2 vUVN;
in vec2 vLocal;
in vec4 vColor;
out vec4 finalColor;
uniform sampler2D uTexture;
uniform sampler2D uNormalMap;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform float uNormalStrength;
uniform float uSpecStrength;
uniform float uSpecPower;
uniform float uFlipG;
uniform float uSunEnable;
uniform float uHasNormal;
uniform float uAlpha;
uniform float uFadeMul;
uniform vec2 uSpriteSize;
uniform vec4 uLightRelPx[${MAX_MESH_LIGHTS}];
uniform vec4 uLightHeightPx[${MAX_MESH_LIGHTS}];
uniform vec4 uLightRadiusPx[${MAX_MESH_LIGHTS}];
uniform vec4 uLightColor[${MAX_MESH_LIGHTS}];
uniform vec4 uLightIntensity[${MAX_MESH_LIGHTS}];
uniform float uLightCount;

void main() {
  vec4 d = texture(uTexture, vUV);
  vec4 nm = texture(uNormalMap, vUVN);
  if (d.a < 0.01) discard;
  if (uHasNormal < 0.5 || nm.a < 0.5) {
    finalColor = vec4(d.rgb * uFadeMul, d.a) * uAlpha * vColor;
    return;
  }
  vec3 n = nm.rgb * 2.0 - 1.0;
  if (uFlipG > 0.5) n.y = -n.y;
  n.xy *= uNormalStrength;
  n = normalize(n);
  vec3 v = vec3(0.0, 0.0, 1.0);
  vec3 lit = d.rgb * uAmbient;
  if (uSunEnable > 0.5) {
    vec3 l = normalize(uSunDir);
    vec3 h = normalize(l + v);
    lit += d.rgb * uSunColor * max(dot(n, l), 0.0) + uSunColor * pow(max(dot(n, h), 0.0), uSpecPower) * uSpecStrength;
  }
  vec2 px = vLocal * uSpriteSize;
  for (int i = 0; i < ${MAX_MESH_LIGHTS}; i++) {
    if (float(i) >= uLightCount) break;
    vec3 toLight = vec3(uLightRelPx[i].xy - px, uLightHeightPx[i].x);
    float dist = length(toLight) / max(uLightRadiusPx[i].x, 1.0);
    float att = uLightIntensity[i].x / (1.0 + 2.0 * dist + 4.0 * dist * dist);
    vec3 l = normalize(toLight);
    vec3 h = normalize(l + v);
    float spec = pow(max(dot(n, h), 0.0), uSpecPower) * uSpecStrength;
    lit += d.rgb * uLightColor[i].rgb * max(dot(n, l), 0.0) * att + uLightColor[i].rgb * spec * 0.6 * att;
  }
  lit = min(lit, vec3(1.6));
  finalColor = vec4(lit * uFadeMul, d.a) * uAlpha * vColor;
}`;

const WGSL = /* wgsl */ `
struct GlobalUniforms {
  uProjectionMatrix: mat3x3<f32>,
  uWorldTransformMatrix: mat3x3<f32>,
  uWorldColorAlpha: vec4<f32>,
  uResolution: vec2<f32>,
}
struct LocalUniforms {
  uTransformMatrix: mat3x3<f32>,
  uColor: vec4<f32>,
  uRound: f32,
}
struct LitUniforms {
  uUVFrame: vec4<f32>,
  uUVFrameN: vec4<f32>,
  uSunDir: vec3<f32>,
  uSunColor: vec3<f32>,
  uAmbient: vec3<f32>,
  uNormalStrength: f32,
  uSpecStrength: f32,
  uSpecPower: f32,
  uFlipG: f32,
  uSunEnable: f32,
  uHasNormal: f32,
  uAlpha: f32,
  uFadeMul: f32,
  uSpriteSize: vec2<f32>,
  uLightRelPx: array<vec4<f32>, ${MAX_MESH_LIGHTS}>,
  uLightHeightPx: array<vec4<f32>, ${MAX_MESH_LIGHTS}>,
  uLightRadiusPx: array<vec4<f32>, ${MAX_MESH_LIGHTS}>,
  uLightColor: array<vec4<f32>, ${MAX_MESH_LIGHTS}>,
  uLightIntensity: array<vec4<f32>, ${MAX_MESH_LIGHTS}>,
  uLightCount: f32,
}
@group(0) @binding(0) var<uniform> globalUniforms: GlobalUniforms;
@group(1) @binding(0) var<uniform> localUniforms: LocalUniforms;
@group(2) @binding(0) var<uniform> litUniforms: LitUniforms;
@group(2) @binding(1) var uTexture: texture_2d<f32>;
@group(2) @binding(2) var uTextureSampler: sampler;
@group(2) @binding(3) var uNormalMap: texture_2d<f32>;
@group(2) @binding(4) var uNormalMapSampler: sampler;

struct VertexOut {
  @builtin(position) position: vec4<f32>,
  @location(0) uv: vec2<f32>,
  @location(1) uvN: vec2<f32>,
  @location(2) local: vec2<f32>,
  @location(3) color: vec4<f32>,
}

@vertex
fn mainVertex(@location(0) aPosition: vec2<f32>, @location(1) aUV: vec2<f32>) -> VertexOut {
  let mvp = globalUniforms.uProjectionMatrix * globalUniforms.uWorldTransformMatrix * localUniforms.uTransformMatrix;
  var out: VertexOut;
  out.position = vec4<f32>((mvp * vec3<f32>(aPosition, 1.0)).xy, 0.0, 1.0);
  out.uv = litUniforms.uUVFrame.xy + aUV * litUniforms.uUVFrame.zw;
  out.uvN = litUniforms.uUVFrameN.xy + aUV * litUniforms.uUVFrameN.zw;
  out.local = aPosition;
  out.color = localUniforms.uColor * globalUniforms.uWorldColorAlpha;
  return out;
}

@fragment
fn mainFragment(in: VertexOut) -> @location(0) vec4<f32> {
  let u = litUniforms;
  let d = textureSample(uTexture, uTextureSampler, in.uv);
  let nm = textureSample(uNormalMap, uNormalMapSampler, in.uvN);
  if (d.a < 0.01) { discard; }
  if (u.uHasNormal < 0.5 || nm.a < 0.5) {
    return vec4<f32>(d.rgb * u.uFadeMul, d.a) * u.uAlpha * in.color;
  }
  var n = nm.rgb * 2.0 - 1.0;
  if (u.uFlipG > 0.5) { n.y = -n.y; }
  n = normalize(vec3<f32>(n.xy * u.uNormalStrength, n.z));
  let v = vec3<f32>(0.0, 0.0, 1.0);
  var lit = d.rgb * u.uAmbient;
  if (u.uSunEnable > 0.5) {
    let l = normalize(u.uSunDir);
    let h = normalize(l + v);
    lit += d.rgb * u.uSunColor * max(dot(n, l), 0.0) + u.uSunColor * pow(max(dot(n, h), 0.0), u.uSpecPower) * u.uSpecStrength;
  }
  let px = in.local * u.uSpriteSize;
  for (var i = 0; i < ${MAX_MESH_LIGHTS}; i++) {
    if (f32(i) >= u.uLightCount) { break; }
    let toLight = vec3<f32>(u.uLightRelPx[i].xy - px, u.uLightHeightPx[i].x);
    let dist = length(toLight) / max(u.uLightRadiusPx[i].x, 1.0);
    let att = u.uLightIntensity[i].x / (1.0 + 2.0 * dist + 4.0 * dist * dist);
    let l = normalize(toLight);
    let h = normalize(l + v);
    let spec = pow(max(dot(n, h), 0.0), u.uSpecPower) * u.uSpecStrength;
    lit += d.rgb * u.uLightColor[i].rgb * max(dot(n, l), 0.0) * att + u.uLightColor[i].rgb * spec * 0.6 * att;
  }
  lit = min(lit, vec3<f32>(1.6));
  return vec4<f32>(lit * u.uFadeMul, d.a) * u.uAlpha * in.color;
}`;

export const NORMAL_LIT_MESH_SOURCES = { glVertex: GL_VERTEX, glFragment: GL_FRAGMENT, wgsl: WGSL };

let programs: { gl: GlProgram; gpu: GpuProgram } | null = null;
let geometry: MeshGeometry | null = null;

function sharedPrograms() {
  programs ??= {
    gl: GlProgram.from({ vertex: GL_VERTEX, fragment: GL_FRAGMENT, name: "normal-lit-mesh", preferredVertexPrecision: "highp", preferredFragmentPrecision: "highp" }),
    gpu: GpuProgram.from({ vertex: { source: WGSL, entryPoint: "mainVertex" }, fragment: { source: WGSL, entryPoint: "mainFragment" }, name: "normal-lit-mesh" }),
  };
  return programs;
}

const slots = () => ({ value: new Float32Array(MAX_MESH_LIGHTS * 4), type: "vec4<f32>" as const, size: MAX_MESH_LIGHTS });

function litUniforms() {
  return new UniformGroup({
    uUVFrame: { value: new Float32Array([0, 0, 1, 1]), type: "vec4<f32>" },
    uUVFrameN: { value: new Float32Array([0, 0, 1, 1]), type: "vec4<f32>" },
    uSunDir: { value: new Float32Array([0.4, -0.5, 0.75]), type: "vec3<f32>" },
    uSunColor: { value: new Float32Array([1, 0.96, 0.88]), type: "vec3<f32>" },
    uAmbient: { value: new Float32Array([0.45, 0.45, 0.5]), type: "vec3<f32>" },
    uNormalStrength: { value: 1, type: "f32" },
    uSpecStrength: { value: 0.3, type: "f32" },
    uSpecPower: { value: 24, type: "f32" },
    uFlipG: { value: 0, type: "f32" },
    uSunEnable: { value: 1, type: "f32" },
    uHasNormal: { value: 0, type: "f32" },
    uAlpha: { value: 1, type: "f32" },
    uFadeMul: { value: 1, type: "f32" },
    uSpriteSize: { value: new Float32Array([1, 1]), type: "vec2<f32>" },
    uLightRelPx: slots(),
    uLightHeightPx: slots(),
    uLightRadiusPx: slots(),
    uLightColor: slots(),
    uLightIntensity: slots(),
    uLightCount: { value: 0, type: "f32" },
  });
}

export type NormalLitGlobals = Partial<Pick<NormalLighting, "sunDir" | "sunColor" | "ambient" | "normalStrength" | "specStrength" | "specPower" | "flipG" | "sunEnable">>;

export class NormalLitMesh extends Mesh<MeshGeometry, Shader> {
  private readonly u: ReturnType<typeof litUniforms>;
  private hasNormal = false;
  private lightingActive = true;

  constructor() {
    const { gl, gpu } = sharedPrograms();
    const uniforms = litUniforms();
    const empty = Texture.EMPTY.source;
    const shader = new Shader({
      glProgram: gl,
      gpuProgram: gpu,
      resources: { litUniforms: uniforms, uTexture: empty, uTextureSampler: empty.style, uNormalMap: empty, uNormalMapSampler: empty.style },
    });
    super({ geometry: (geometry ??= quadGeometry(0)), shader });
    this.u = uniforms;
    this.label = "normal-lit-mesh";
  }

  private bind(name: "uTexture" | "uNormalMap", source: TextureSource): void {
    const r = this.shader!.resources;
    if (r[name] === source) return;
    source.scaleMode = "linear";
    if (!source.autoGenerateMipmaps) {
      source.autoGenerateMipmaps = true;
      source.updateMipmaps();
    }
    r[name] = source;
    r[`${name}Sampler`] = source.style;
  }

  setSize(width: number, height: number): this {
    this.scale.set(width, height);
    this.u.uniforms.uSpriteSize.set([width, height]);
    return this;
  }

  /** The diffuse texture and, when there is one, its normal map (both linear with mipmaps). */
  setTextures(diffuse: Texture, normal: Texture | null = null): this {
    this.bind("uTexture", diffuse.source);
    this.u.uniforms.uUVFrame.set(uvFrameOf(diffuse));
    this.hasNormal = !!normal;
    if (normal) {
      this.bind("uNormalMap", normal.source);
      this.u.uniforms.uUVFrameN.set(uvFrameOf(normal));
    }
    this.u.uniforms.uHasNormal = this.hasNormal && this.lightingActive ? 1 : 0;
    return this;
  }

  /** Lighting off draws the diffuse texture alone. */
  setLightingActive(on: boolean): this {
    this.lightingActive = on;
    this.u.uniforms.uHasNormal = this.hasNormal && on ? 1 : 0;
    return this;
  }

  setAlpha(a: number): this {
    this.u.uniforms.uAlpha = a;
    return this;
  }

  /** Darkens the colour only. */
  setFade(f: number): this {
    this.u.uniforms.uFadeMul = f;
    return this;
  }

  setGlobals(g: NormalLitGlobals): this {
    const u = this.u.uniforms;
    if (g.sunDir) u.uSunDir.set(g.sunDir);
    if (g.sunColor) u.uSunColor.set(g.sunColor);
    if (g.ambient) u.uAmbient.set(g.ambient);
    if (g.normalStrength !== undefined) u.uNormalStrength = g.normalStrength;
    if (g.specStrength !== undefined) u.uSpecStrength = g.specStrength;
    if (g.specPower !== undefined) u.uSpecPower = g.specPower;
    if (g.flipG !== undefined) u.uFlipG = g.flipG ? 1 : 0;
    if (g.sunEnable !== undefined) u.uSunEnable = g.sunEnable ? 1 : 0;
    return this;
  }

  /** Up to six lights, positions relative to the mesh origin; unused slots are zeroed with height and radius 1. */
  setLights(lights: readonly MeshLight[]): this {
    const u = this.u.uniforms;
    const n = Math.min(MAX_MESH_LIGHTS, lights.length);
    for (let i = 0; i < MAX_MESH_LIGHTS; i++) {
      const l = i < n ? lights[i] : null;
      u.uLightRelPx.set([l?.x ?? 0, l?.y ?? 0, 0, 0], i * 4);
      u.uLightHeightPx.set([l?.heightPx ?? 1, 0, 0, 0], i * 4);
      u.uLightRadiusPx.set([l?.radiusPx ?? 1, 0, 0, 0], i * 4);
      u.uLightColor.set([...(l?.colour ?? [0, 0, 0]), 0], i * 4);
      u.uLightIntensity.set([l?.intensity ?? 0, 0, 0, 0], i * 4);
    }
    u.uLightCount = n;
    return this;
  }
}
