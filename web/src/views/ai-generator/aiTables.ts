// The AI generator's fixed tables: models, costs, style presets, the default saved prompts and
// the Gemini aspect and resolution choices.

export type Provider = "openai" | "gemini";
export type ModelKind = "openai" | "gemini-pro" | "imagen";
export type Quality = "low" | "medium" | "high";
export type ImageSize = "1024x1024" | "1536x1024" | "1024x1536" | "auto";

export interface ModelInfo {
  provider: Provider;
  id: string;
  name: string;
  kind: ModelKind;
}

export const MODELS: ModelInfo[] = [
  { provider: "openai", id: "gpt-image-1", name: "GPT Image 1", kind: "openai" },
  { provider: "gemini", id: "gemini-3-pro-image-preview", name: "Gemini 3 Pro Image", kind: "gemini-pro" },
  { provider: "gemini", id: "imagen-4.0-generate-001", name: "Imagen 4.0", kind: "imagen" },
  { provider: "gemini", id: "imagen-3.0-generate-002", name: "Imagen 3.0", kind: "imagen" },
];

export const DEFAULT_MODEL: Record<Provider, string> = {
  openai: "gpt-image-1",
  gemini: "gemini-3-pro-image-preview",
};

export function modelKind(id: string): ModelKind {
  return MODELS.find((m) => m.id === id)?.kind ?? "openai";
}

const COSTS: Record<Quality, Record<ImageSize, number>> = {
  low: { "1024x1024": 0.011, "1536x1024": 0.016, "1024x1536": 0.016, auto: 0.011 },
  medium: { "1024x1024": 0.042, "1536x1024": 0.063, "1024x1536": 0.063, auto: 0.042 },
  high: { "1024x1024": 0.167, "1536x1024": 0.25, "1024x1536": 0.25, auto: 0.167 },
};

export const ENHANCEMENT_COST = 0.003;
export const GEMINI_IMAGE_COST = 0.04;

/** US dollars for one "gpt-image-1" image; an unknown quality or size costs 0.042. */
export function imageCost(quality: string, size: string): number {
  return (COSTS as Record<string, Record<string, number>>)[quality]?.[size] ?? 0.042;
}

export const formatCost = (cost: number) => cost.toFixed(3);

export const GEMINI_ASPECT_RATIOS = ["1:1", "2:3", "3:2", "9:16", "16:9"] as const;
export const GEMINI_IMAGE_SIZES = ["1K", "2K", "4K"] as const;

export function aspectRatioForSize(size: string): string {
  if (size === "1536x1024") return "3:2";
  if (size === "1024x1536") return "2:3";
  return "1:1";
}

export interface StylePreset {
  id: string;
  name: string;
  description: string;
  icon: string;
  systemPrompt: string;
  suffix: string;
}

const PERSPECTIVE =
  "Top-down view at about 60-75 degrees from horizontal; the asset faces a cardinal direction (south-facing standard), never diagonal; a plain solid dark background only, the subject isolated and ready to be cut out as a sprite.";

const preset = (id: string, name: string, icon: string, description: string, subject: string, suffix: string): StylePreset => ({
  id,
  name,
  icon,
  description,
  systemPrompt: `You write image-generation prompts for ${subject} of a top-down 2.5D sci-fi shooter. ${PERSPECTIVE}`,
  suffix,
});

const upscale = (id: string, name: string, description: string, suffix: string): StylePreset => ({
  id,
  name,
  icon: name.split(" ")[0],
  description,
  systemPrompt: "",
  suffix,
});

export const STYLE_PRESETS: StylePreset[] = [
  preset("floor-tile", "Floor Tile", "🟫", "Seamless ground tiles", "seamless floor tiles", "seamless tileable floor texture, top-down, even lighting"),
  preset("wall-texture", "Wall Texture", "🧱", "Wall and barrier surfaces", "wall textures", "wall texture, top-down perspective, crisp edges"),
  preset("object-sprite", "Object Sprite", "📦", "Props and map objects", "map objects", "isolated game object sprite, dark plain background"),
  preset("vehicle-sprite", "Vehicle Sprite", "🚗", "Vehicles seen from above", "vehicles", "vehicle sprite, top-down, facing south, dark plain background"),
  preset("character-sprite", "Character Sprite", "🧍", "Characters and units", "characters", "character sprite, top-down, facing south, dark plain background"),
  preset("effect-sprite", "Effect Sprite", "✨", "Explosions, muzzle flashes, glows", "visual effects", "game effect sprite on a black background, additive glow"),
  preset("sci-fi-texture", "Sci-Fi Texture", "🛸", "Panels, plating and tech surfaces", "sci-fi textures", "seamless sci-fi surface texture, tileable"),
  preset("nature-texture", "Nature Texture", "🌿", "Grass, rock, sand and water", "natural textures", "seamless natural terrain texture, tileable"),
  upscale("upscale-raytraced", "🔥 Ray Traced", "Ray-traced high-poly look", "ray-traced high-poly render, clean physically based lighting"),
  upscale("upscale-painted", "🎨 Painted 3D", "Hand-painted 3D look", "hand-painted 3D game art, soft stylised shading"),
  upscale("upscale-metallic", "⚡ Metallic", "Metal surfaces with sharp highlights", "polished metallic materials, sharp specular highlights"),
  upscale("upscale-tactical", "🎖️ Tactical Matte", "Matte military finish", "matte tactical finish, muted military colours"),
  upscale("upscale-cinematic", "🎬 Cinematic", "Film-like contrast and colour", "cinematic lighting, rich contrast, film colour grade"),
  { id: "custom", name: "Custom", icon: "⚙️", description: "Your own prompt", systemPrompt: `You write image-generation prompts for game assets of a top-down 2.5D sci-fi shooter. ${PERSPECTIVE}`, suffix: "" },
];

export function stylePreset(id: string): StylePreset {
  return STYLE_PRESETS.find((p) => p.id === id) ?? STYLE_PRESETS[STYLE_PRESETS.length - 1];
}

export const TILED_STYLES = new Set(["floor-tile", "nature-texture", "sci-fi-texture"]);

export interface SavedPrompt {
  id: string;
  name: string;
  prompt: string;
  isSystemPrompt: boolean;
  createdAt: number;
  updatedAt: number;
}

export const UPSCALE_INSTRUCTIONS = [
  "You turn a short request into a precise prompt for upscaling one game sprite (the last image sent) of a top-down 2.5D sci-fi shooter.",
  "Top-down view at about 60-75° from horizontal; assets face a cardinal direction (south-facing standard), never diagonal.",
  "Keep the target's exact silhouette, proportions, colours, viewing angle and object; do not add or remove parts.",
  "Aim for a ray-traced high-poly look with clean lighting that leaves room for the game's dynamic lighting.",
  "A plain solid dark background only, the subject isolated and ready to be cut out as a sprite.",
].join(" ");

export const DEFAULT_SAVED_PROMPTS: SavedPrompt[] = [
  {
    id: "default-enhancement",
    name: "Morvask Upscale (Default)",
    prompt: UPSCALE_INSTRUCTIONS,
    isSystemPrompt: true,
    createdAt: 0,
    updatedAt: 0,
  },
  {
    id: "floor-tile-enhancement",
    name: "Floor Tile Enhancement",
    prompt:
      "You turn a short request into a prompt for a seamless floor tile of a top-down 2.5D sci-fi shooter: straight top-down view, even lighting without cast shadows, edges that wrap horizontally and vertically, no objects on the tile.",
    isSystemPrompt: true,
    createdAt: 0,
    updatedAt: 0,
  },
];

/** Nine random base-36 characters for ids. */
export function randomSuffix(random: () => number = Math.random): string {
  let out = "";
  for (let i = 0; i < 9; i++) out += Math.floor(random() * 36).toString(36);
  return out;
}
