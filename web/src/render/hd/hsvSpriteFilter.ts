// The HSV sprite filter: shifts hue, saturation and value of a sprite's solid pixels with the legacy
// additive rule (see hsvShift.ts for the same formula on the processor). The filter's input is
// premultiplied; solid pixels are un-premultiplied before the shift and premultiplied again after.
import { defaultFilterVert, Filter, GlProgram, GpuProgram, UniformGroup } from "pixi.js";
import { hsvShiftOf, SOLID_ALPHA } from "./hsvShift";

export const HSV_FILTER_PROGRAM = "morvask-hsv-filter";

const glFragment = /* glsl */ `
in vec2 vTextureCoord;
out vec4 finalColor;

uniform sampler2D uTexture;
uniform float uHueShift;
uniform float uSatAdjust;
uniform float uValAdjust;

vec3 rgb2hsv(vec3 c) {
  vec4 K = vec4(0.0, -1.0 / 3.0, 2.0 / 3.0, -1.0);
  vec4 p = mix(vec4(c.bg, K.wz), vec4(c.gb, K.xy), step(c.b, c.g));
  vec4 q = mix(vec4(p.xyw, c.r), vec4(c.r, p.yzx), step(p.x, c.r));
  float d = q.x - min(q.w, q.y);
  float e = 1.0e-10;
  return vec3(abs(q.z + (q.w - q.y) / (6.0 * d + e)), d / (q.x + e), q.x);
}

vec3 hsv2rgb(vec3 c) {
  vec4 K = vec4(1.0, 2.0 / 3.0, 1.0 / 3.0, 3.0);
  vec3 p = abs(fract(c.xxx + K.xyz) * 6.0 - K.www);
  return c.z * mix(K.xxx, clamp(p - K.xxx, 0.0, 1.0), c.y);
}

void main() {
  vec4 color = texture(uTexture, vTextureCoord);
  if (color.a < ${SOLID_ALPHA}) {
    finalColor = color;
    return;
  }
  vec3 hsv = rgb2hsv(color.rgb / color.a);
  hsv.x = fract(hsv.x + uHueShift / 360.0);
  hsv.y = clamp(hsv.y + uSatAdjust, 0.0, 1.0);
  hsv.z = clamp(hsv.z + uValAdjust, 0.0, 1.0);
  finalColor = vec4(hsv2rgb(hsv) * color.a, color.a);
}
`;

const wgslSource = /* wgsl */ `
struct GlobalFilterUniforms {
  uInputSize: vec4<f32>,
  uInputPixel: vec4<f32>,
  uInputClamp: vec4<f32>,
  uOutputFrame: vec4<f32>,
  uGlobalFrame: vec4<f32>,
  uOutputTexture: vec4<f32>,
};

struct HsvUniforms {
  uHueShift: f32,
  uSatAdjust: f32,
  uValAdjust: f32,
};

@group(0) @binding(0) var<uniform> gfu: GlobalFilterUniforms;
@group(0) @binding(1) var uTexture: texture_2d<f32>;
@group(0) @binding(2) var uSampler: sampler;
@group(1) @binding(0) var<uniform> hsvUniforms: HsvUniforms;

struct VSOutput {
  @builtin(position) position: vec4<f32>,
  @location(0) uv: vec2<f32>,
};

fn filterVertexPosition(aPosition: vec2<f32>) -> vec4<f32> {
  var position = aPosition * gfu.uOutputFrame.zw + gfu.uOutputFrame.xy;
  position.x = position.x * (2.0 / gfu.uOutputTexture.x) - 1.0;
  position.y = position.y * (2.0 * gfu.uOutputTexture.z / gfu.uOutputTexture.y) - gfu.uOutputTexture.z;
  return vec4(position, 0.0, 1.0);
}

fn filterTextureCoord(aPosition: vec2<f32>) -> vec2<f32> {
  return aPosition * (gfu.uOutputFrame.zw * gfu.uInputSize.zw);
}

@vertex
fn mainVertex(@location(0) aPosition: vec2<f32>) -> VSOutput {
  return VSOutput(filterVertexPosition(aPosition), filterTextureCoord(aPosition));
}

fn rgb2hsv(c: vec3<f32>) -> vec3<f32> {
  let K = vec4<f32>(0.0, -1.0 / 3.0, 2.0 / 3.0, -1.0);
  let p = mix(vec4<f32>(c.bg, K.wz), vec4<f32>(c.gb, K.xy), step(c.b, c.g));
  let q = mix(vec4<f32>(p.xyw, c.r), vec4<f32>(c.r, p.yzx), step(p.x, c.r));
  let d = q.x - min(q.w, q.y);
  let e = 1.0e-10;
  return vec3<f32>(abs(q.z + (q.w - q.y) / (6.0 * d + e)), d / (q.x + e), q.x);
}

fn hsv2rgb(c: vec3<f32>) -> vec3<f32> {
  let K = vec4<f32>(1.0, 2.0 / 3.0, 1.0 / 3.0, 3.0);
  let p = abs(fract(c.xxx + K.xyz) * 6.0 - K.www);
  return c.z * mix(K.xxx, clamp(p - K.xxx, vec3<f32>(0.0), vec3<f32>(1.0)), c.y);
}

@fragment
fn mainFragment(@location(0) uv: vec2<f32>) -> @location(0) vec4<f32> {
  let color = textureSample(uTexture, uSampler, uv);
  if (color.a < ${SOLID_ALPHA}) {
    return color;
  }
  var hsv = rgb2hsv(color.rgb / color.a);
  hsv.x = fract(hsv.x + hsvUniforms.uHueShift / 360.0);
  hsv.y = clamp(hsv.y + hsvUniforms.uSatAdjust, 0.0, 1.0);
  hsv.z = clamp(hsv.z + hsvUniforms.uValAdjust, 0.0, 1.0);
  return vec4<f32>(hsv2rgb(hsv) * color.a, color.a);
}
`;

let glProgram: GlProgram | null = null;
let gpuProgram: GpuProgram | null = null;

/** A filter with hue, saturation and value settings in hundredths; a changed setting reaches the uniforms at once. */
export class HsvSpriteFilter extends Filter {
  private settings = { hue: 0, saturation: 0, value: 0 };

  constructor(hue = 0, saturation = 0, value = 0) {
    glProgram ??= GlProgram.from({ vertex: defaultFilterVert, fragment: glFragment, name: HSV_FILTER_PROGRAM });
    gpuProgram ??= GpuProgram.from({ vertex: { source: wgslSource, entryPoint: "mainVertex" }, fragment: { source: wgslSource, entryPoint: "mainFragment" } });
    super({
      glProgram,
      gpuProgram,
      antialias: "off",
      resolution: 1,
      resources: {
        hsvUniforms: new UniformGroup({
          uHueShift: { value: 0, type: "f32" },
          uSatAdjust: { value: 0, type: "f32" },
          uValAdjust: { value: 0, type: "f32" },
        }),
      },
    });
    this.settings = { hue, saturation, value };
    this.pushUniforms();
  }

  get hue() { return this.settings.hue; }
  set hue(v: number) { this.settings.hue = v; this.pushUniforms(); }
  get saturation() { return this.settings.saturation; }
  set saturation(v: number) { this.settings.saturation = v; this.pushUniforms(); }
  get value() { return this.settings.value; }
  set value(v: number) { this.settings.value = v; this.pushUniforms(); }

  /** The uniforms' current values: hue shift in degrees, saturation and value adjustments. */
  get uniformValues(): { uHueShift: number; uSatAdjust: number; uValAdjust: number } {
    const u = this.resources.hsvUniforms.uniforms;
    return { uHueShift: u.uHueShift, uSatAdjust: u.uSatAdjust, uValAdjust: u.uValAdjust };
  }

  private pushUniforms() {
    const shift = hsvShiftOf(this.settings.hue, this.settings.saturation, this.settings.value);
    const u = this.resources.hsvUniforms.uniforms;
    u.uHueShift = shift.hueDeg;
    u.uSatAdjust = shift.satAdd;
    u.uValAdjust = shift.valAdd;
  }
}

/** A filter for the settings, or null when all three are 0 (the sprite is then drawn unfiltered). */
export function createHsvFilter(hue: number, saturation: number, value: number): HsvSpriteFilter | null {
  if (hue === 0 && saturation === 0 && value === 0) return null;
  return new HsvSpriteFilter(hue, saturation, value);
}
