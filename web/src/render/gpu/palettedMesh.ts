// The paletted sprite mesh: a unit quad centred on its position and scaled to the sprite, coloured
// in its fragment program from an index texture through the palette texture (mode 0), from a plain
// RGBA texture (mode 1) or from true-colour art recoloured by its band texture (mode 2). One
// geometry and one compiled program pair serve every mesh.
import { GlProgram, GpuProgram, Mesh, Shader, Texture, UniformGroup, type MeshGeometry, type TextureSource } from "pixi.js";
import { quadGeometry, uvFrameOf } from "./gpuTextures";
import type { RecolourParams } from "./trueColourRecolour";

const GL_VERTEX = /* glsl */ `
in vec2 aPosition;
in vec2 aUV;
out vec2 vUV;
out vec4 vColor;
uniform mat3 uProjectionMatrix;
uniform mat3 uWorldTransformMatrix;
uniform vec4 uWorldColorAlpha;
uniform mat3 uTransformMatrix;
uniform vec4 uColor;
uniform vec4 uUVFrame;
void main() {
  mat3 mvp = uProjectionMatrix * uWorldTransformMatrix * uTransformMatrix;
  gl_Position = vec4((mvp * vec3(aPosition, 1.0)).xy, 0.0, 1.0);
  vUV = uUVFrame.xy + aUV * uUVFrame.zw;
  vColor = uColor * uWorldColorAlpha;
}`;

const GL_FRAGMENT = /* glsl */ `
in vec2 vUV;
in vec4 vColor;
out vec4 finalColor;
uniform sampler2D uTexture;
uniform sampler2D uPalette;
uniform sampler2D uBandTex;
uniform vec3 uTint;
uniform float uAlpha;
uniform float uHdMode;
uniform vec3 uTeamPrimary;
uniform vec3 uTeamSecondary;
uniform vec3 uTeamTertiary;
uniform float uClassHue;
uniform float uClassPlateHue;
uniform float uClassBaseS;
uniform vec2 uSatVal;
uniform vec2 uRangeP;
uniform vec2 uRangeS;
uniform vec2 uRangeT;
uniform vec2 uRangeC;
uniform float uShadingSplit;
uniform float uTcNoTeam;

vec3 rgbToHsv(vec3 c) {
  float mx = max(c.r, max(c.g, c.b));
  float d = mx - min(c.r, min(c.g, c.b));
  float h = 0.0;
  if (d > 1e-10) {
    if (mx == c.r) h = (c.g - c.b) / d + (c.g < c.b ? 6.0 : 0.0);
    else if (mx == c.g) h = (c.b - c.r) / d + 2.0;
    else h = (c.r - c.g) / d + 4.0;
  }
  return vec3(h / 6.0, mx > 1e-10 ? d / mx : 0.0, mx);
}
vec3 hsvToRgb(float h, float s, float v) {
  vec3 k = mod(vec3(5.0, 3.0, 1.0) + fract(h) * 6.0, 6.0);
  return v - v * s * clamp(min(k, 4.0 - k), 0.0, 1.0);
}

void main() {
  vec4 t = texture(uTexture, vUV);
  vec4 band = texture(uBandTex, vUV);
  if (uHdMode < 0.5) {
    if (t.a < 0.5) discard;
    float index = floor(t.r * 255.0 + 0.5);
    if (index < 0.5) discard;
    vec4 c = texture(uPalette, vec2(index / 255.0, 0.5));
    if (c.a < 0.004) discard;
    float a = c.a * uAlpha;
    finalColor = vec4(c.rgb * uTint * a, a) * vColor;
    return;
  }
  if (uHdMode < 1.5) {
    if (t.a < 0.004) discard;
    finalColor = vec4(t.rgb * uTint, t.a) * uAlpha * vColor;
    return;
  }
  if (t.a < 0.02) {
    float level = floor(band.g * 255.0 / 50.0 + 0.5);
    if (level < 0.5) discard;
    float sa = level < 1.5 ? 26.0 : level < 2.5 ? 33.0 : level < 3.5 ? 39.0 : 45.0;
    finalColor = vec4(0.0, 0.0, 0.0, sa / 255.0 * uAlpha) * vColor;
    return;
  }
  vec3 authored = clamp(t.rgb / t.a, 0.0, 1.0);
  vec3 rgb = authored;
  if (uTcNoTeam < 0.5) {
    float code = floor(band.r * 255.0 / 50.0 + 0.5);
    float luma = dot(authored, vec3(0.299, 0.587, 0.114)) * 255.0;
    vec3 hsv = rgbToHsv(authored);
    if (code < 0.5) {
      if (uSatVal.x != 0.0 || uSatVal.y != 0.0) rgb = hsvToRgb(hsv.x, clamp(hsv.y + uSatVal.x, 0.0, 1.0), clamp(hsv.z + uSatVal.y, 0.0, 1.0));
    } else {
      vec3 team = code < 2.5 ? uTeamSecondary : uTeamTertiary;
      vec3 th = rgbToHsv(team);
      float value = pow(hsv.z, 1.1) * mix(1.0, max(th.z, 0.25), 0.5);
      rgb = hsvToRgb(th.x, mix(hsv.y, th.y, 0.55), value);
      rgb = mix(rgb, vec3(1.0), smoothstep(0.78, 0.95, hsv.z) * 0.35);
    }
    if (band.b > 0.004) {
      float tc = clamp((luma - uRangeC.x) / max(uRangeC.y - uRangeC.x, 1.0), 0.0, 1.0);
      vec3 plate = hsvToRgb(fract((uClassPlateHue + uClassHue) / 360.0), clamp(uClassBaseS + uSatVal.x, 0.0, 1.0), clamp(mix(0.13, 0.75, tc) + uSatVal.y, 0.0, 1.0));
      rgb = mix(rgb, plate, band.b);
    }
  }
  float a = t.a * uAlpha;
  finalColor = vec4(rgb * uTint * a, a) * vColor;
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
struct PaletteUniforms {
  uUVFrame: vec4<f32>,
  uTint: vec3<f32>,
  uAlpha: f32,
  uHdMode: f32,
  uTeamPrimary: vec3<f32>,
  uTeamSecondary: vec3<f32>,
  uTeamTertiary: vec3<f32>,
  uClassHue: f32,
  uClassPlateHue: f32,
  uClassBaseS: f32,
  uSatVal: vec2<f32>,
  uRangeP: vec2<f32>,
  uRangeS: vec2<f32>,
  uRangeT: vec2<f32>,
  uRangeC: vec2<f32>,
  uShadingSplit: f32,
  uTcNoTeam: f32,
}
@group(0) @binding(0) var<uniform> globalUniforms: GlobalUniforms;
@group(1) @binding(0) var<uniform> localUniforms: LocalUniforms;
@group(2) @binding(0) var<uniform> paletteUniforms: PaletteUniforms;
@group(2) @binding(1) var uTexture: texture_2d<f32>;
@group(2) @binding(2) var uTextureSampler: sampler;
@group(2) @binding(3) var uPalette: texture_2d<f32>;
@group(2) @binding(4) var uPaletteSampler: sampler;
@group(2) @binding(5) var uBandTex: texture_2d<f32>;
@group(2) @binding(6) var uBandTexSampler: sampler;

struct VertexOut {
  @builtin(position) position: vec4<f32>,
  @location(0) uv: vec2<f32>,
  @location(1) color: vec4<f32>,
}

@vertex
fn mainVertex(@location(0) aPosition: vec2<f32>, @location(1) aUV: vec2<f32>) -> VertexOut {
  let mvp = globalUniforms.uProjectionMatrix * globalUniforms.uWorldTransformMatrix * localUniforms.uTransformMatrix;
  var out: VertexOut;
  out.position = vec4<f32>((mvp * vec3<f32>(aPosition, 1.0)).xy, 0.0, 1.0);
  out.uv = paletteUniforms.uUVFrame.xy + aUV * paletteUniforms.uUVFrame.zw;
  out.color = localUniforms.uColor * globalUniforms.uWorldColorAlpha;
  return out;
}

fn rgbToHsv(c: vec3<f32>) -> vec3<f32> {
  let mx = max(c.r, max(c.g, c.b));
  let d = mx - min(c.r, min(c.g, c.b));
  var h = 0.0;
  if (d > 1e-10) {
    if (mx == c.r) { h = (c.g - c.b) / d + select(0.0, 6.0, c.g < c.b); }
    else if (mx == c.g) { h = (c.b - c.r) / d + 2.0; }
    else { h = (c.r - c.g) / d + 4.0; }
  }
  return vec3<f32>(h / 6.0, select(0.0, d / mx, mx > 1e-10), mx);
}
fn hsvToRgb(h: f32, s: f32, v: f32) -> vec3<f32> {
  let k = (vec3<f32>(5.0, 3.0, 1.0) + fract(h) * 6.0) % vec3<f32>(6.0);
  return vec3<f32>(v) - v * s * clamp(min(k, vec3<f32>(4.0) - k), vec3<f32>(0.0), vec3<f32>(1.0));
}

@fragment
fn mainFragment(in: VertexOut) -> @location(0) vec4<f32> {
  let u = paletteUniforms;
  let t = textureSample(uTexture, uTextureSampler, in.uv);
  let band = textureSample(uBandTex, uBandTexSampler, in.uv);
  if (u.uHdMode < 0.5) {
    if (t.a < 0.5) { discard; }
    let index = floor(t.r * 255.0 + 0.5);
    if (index < 0.5) { discard; }
    let c = textureSampleLevel(uPalette, uPaletteSampler, vec2<f32>(index / 255.0, 0.5), 0.0);
    if (c.a < 0.004) { discard; }
    let a = c.a * u.uAlpha;
    return vec4<f32>(c.rgb * u.uTint * a, a) * in.color;
  }
  if (u.uHdMode < 1.5) {
    if (t.a < 0.004) { discard; }
    return vec4<f32>(t.rgb * u.uTint, t.a) * u.uAlpha * in.color;
  }
  if (t.a < 0.02) {
    let level = floor(band.g * 255.0 / 50.0 + 0.5);
    if (level < 0.5) { discard; }
    var sa = 45.0;
    if (level < 1.5) { sa = 26.0; } else if (level < 2.5) { sa = 33.0; } else if (level < 3.5) { sa = 39.0; }
    return vec4<f32>(0.0, 0.0, 0.0, sa / 255.0 * u.uAlpha) * in.color;
  }
  let authored = clamp(t.rgb / t.a, vec3<f32>(0.0), vec3<f32>(1.0));
  var rgb = authored;
  if (u.uTcNoTeam < 0.5) {
    let code = floor(band.r * 255.0 / 50.0 + 0.5);
    let luma = dot(authored, vec3<f32>(0.299, 0.587, 0.114)) * 255.0;
    let hsv = rgbToHsv(authored);
    if (code < 0.5) {
      if (u.uSatVal.x != 0.0 || u.uSatVal.y != 0.0) {
        rgb = hsvToRgb(hsv.x, clamp(hsv.y + u.uSatVal.x, 0.0, 1.0), clamp(hsv.z + u.uSatVal.y, 0.0, 1.0));
      }
    } else {
      let team = select(u.uTeamTertiary, u.uTeamSecondary, code < 2.5);
      let th = rgbToHsv(team);
      let value = pow(hsv.z, 1.1) * mix(1.0, max(th.z, 0.25), 0.5);
      rgb = hsvToRgb(th.x, mix(hsv.y, th.y, 0.55), value);
      rgb = mix(rgb, vec3<f32>(1.0), smoothstep(0.78, 0.95, hsv.z) * 0.35);
    }
    if (band.b > 0.004) {
      let tc = clamp((luma - u.uRangeC.x) / max(u.uRangeC.y - u.uRangeC.x, 1.0), 0.0, 1.0);
      let plate = hsvToRgb(fract((u.uClassPlateHue + u.uClassHue) / 360.0), clamp(u.uClassBaseS + u.uSatVal.x, 0.0, 1.0), clamp(mix(0.13, 0.75, tc) + u.uSatVal.y, 0.0, 1.0));
      rgb = mix(rgb, plate, band.b);
    }
  }
  let a = t.a * u.uAlpha;
  return vec4<f32>(rgb * u.uTint * a, a) * in.color;
}`;

let programs: { gl: GlProgram; gpu: GpuProgram } | null = null;
let geometry: MeshGeometry | null = null;

function sharedPrograms() {
  programs ??= {
    gl: GlProgram.from({ vertex: GL_VERTEX, fragment: GL_FRAGMENT, name: "paletted-mesh", preferredVertexPrecision: "highp", preferredFragmentPrecision: "highp" }),
    gpu: GpuProgram.from({ vertex: { source: WGSL, entryPoint: "mainVertex" }, fragment: { source: WGSL, entryPoint: "mainFragment" }, name: "paletted-mesh" }),
  };
  return programs;
}

export const PALETTED_MESH_SOURCES = { glVertex: GL_VERTEX, glFragment: GL_FRAGMENT, wgsl: WGSL };

export type HdMode = 0 | 1 | 2;

const v3 = (r = 1, g = 1, b = 1) => new Float32Array([r, g, b]);
const v2 = (a = 0, b = 0) => new Float32Array([a, b]);

function paletteUniforms() {
  return new UniformGroup({
    uUVFrame: { value: new Float32Array([0, 0, 1, 1]), type: "vec4<f32>" },
    uTint: { value: v3(), type: "vec3<f32>" },
    uAlpha: { value: 1, type: "f32" },
    uHdMode: { value: 0, type: "f32" },
    uTeamPrimary: { value: v3(), type: "vec3<f32>" },
    uTeamSecondary: { value: v3(), type: "vec3<f32>" },
    uTeamTertiary: { value: v3(), type: "vec3<f32>" },
    uClassHue: { value: 0, type: "f32" },
    uClassPlateHue: { value: 0, type: "f32" },
    uClassBaseS: { value: 0.5, type: "f32" },
    uSatVal: { value: v2(), type: "vec2<f32>" },
    uRangeP: { value: v2(0, 255), type: "vec2<f32>" },
    uRangeS: { value: v2(0, 255), type: "vec2<f32>" },
    uRangeT: { value: v2(0, 255), type: "vec2<f32>" },
    uRangeC: { value: v2(0, 255), type: "vec2<f32>" },
    uShadingSplit: { value: 0, type: "f32" },
    uTcNoTeam: { value: 0, type: "f32" },
  });
}

type PaletteUniformGroup = ReturnType<typeof paletteUniforms>;

/** The recolour parameters a true-colour frame is drawn with (team colours and tint 0..1). */
export type TrueColorParams = Partial<Omit<RecolourParams, "tint" | "alpha" | "noTeam">> & {
  rangeP?: readonly [number, number]; rangeS?: readonly [number, number]; rangeT?: readonly [number, number]; shadingSplit?: number;
};

export class PalettedMesh extends Mesh<MeshGeometry, Shader> {
  private readonly u: PaletteUniformGroup;

  constructor() {
    const { gl, gpu } = sharedPrograms();
    const uniforms = paletteUniforms();
    const empty = Texture.EMPTY.source;
    const shader = new Shader({
      glProgram: gl,
      gpuProgram: gpu,
      resources: {
        paletteUniforms: uniforms,
        uTexture: empty, uTextureSampler: empty.style,
        uPalette: empty, uPaletteSampler: empty.style,
        uBandTex: empty, uBandTexSampler: empty.style,
      },
    });
    super({ geometry: (geometry ??= quadGeometry(-0.5)), shader });
    this.u = uniforms;
    this.label = "paletted-mesh";
  }

  get mode(): HdMode { return this.u.uniforms.uHdMode as HdMode; }

  /** Binds a texture source only when it changed. */
  private bind(name: "uTexture" | "uPalette" | "uBandTex", source: TextureSource): void {
    const r = this.shader!.resources;
    if (r[name] === source) return;
    r[name] = source;
    r[`${name}Sampler`] = source.style;
  }

  private frame(t: Texture): void {
    this.u.uniforms.uUVFrame.set(uvFrameOf(t));
  }

  /** Mode 0: an index texture (or a frame of an index atlas) coloured through the palette. */
  setIndexTexture(t: Texture): this {
    this.bind("uTexture", t.source);
    this.frame(t);
    this.u.uniforms.uHdMode = 0;
    return this;
  }

  /** Mode 1: a plain RGBA texture. */
  setHdTexture(t: Texture): this {
    this.bind("uTexture", t.source);
    this.frame(t);
    this.u.uniforms.uHdMode = 1;
    return this;
  }

  /** Mode 2: true-colour art with its band texture. */
  setTrueColorTextures(colour: Texture, band: Texture, noTeam: boolean): this {
    this.bind("uTexture", colour.source);
    this.bind("uBandTex", band.source);
    this.frame(colour);
    this.u.uniforms.uTcNoTeam = noTeam ? 1 : 0;
    this.u.uniforms.uHdMode = 2;
    return this;
  }

  setTrueColorParams(p: TrueColorParams): this {
    const u = this.u.uniforms;
    if (p.teamPrimary) u.uTeamPrimary.set(p.teamPrimary);
    if (p.teamSecondary) u.uTeamSecondary.set(p.teamSecondary);
    if (p.teamTertiary) u.uTeamTertiary.set(p.teamTertiary);
    if (p.classHue !== undefined) u.uClassHue = p.classHue;
    if (p.classPlateHue !== undefined) u.uClassPlateHue = p.classPlateHue;
    if (p.classBaseS !== undefined) u.uClassBaseS = p.classBaseS;
    if (p.satVal) u.uSatVal.set(p.satVal);
    if (p.rangeP) u.uRangeP.set(p.rangeP);
    if (p.rangeS) u.uRangeS.set(p.rangeS);
    if (p.rangeT) u.uRangeT.set(p.rangeT);
    if (p.rangeC) u.uRangeC.set(p.rangeC);
    if (p.shadingSplit !== undefined) u.uShadingSplit = p.shadingSplit;
    return this;
  }

  setPalette(t: Texture): this {
    this.bind("uPalette", t.source);
    return this;
  }

  /** Scales the unit quad to the sprite's size. */
  setSize(width: number, height: number): this {
    this.scale.set(width, height);
    return this;
  }

  /** RGB multiplier, 0..1 each. */
  setTint(r: number, g: number, b: number): this {
    this.u.uniforms.uTint.set([r, g, b]);
    return this;
  }

  setTintHex(hex: number): this {
    return this.setTint(((hex >> 16) & 255) / 255, ((hex >> 8) & 255) / 255, (hex & 255) / 255);
  }

  setShaderAlpha(a: number): this {
    this.u.uniforms.uAlpha = a;
    return this;
  }
}
