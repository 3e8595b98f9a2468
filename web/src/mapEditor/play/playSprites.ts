// The play mode's sprites from the game's archives: the walking and standing player from
// "man.blo", the tracer from "hctracers.blo" and the bullet explosion from "Weapons.blo". Each
// one that cannot be read stays null and its vector shape is drawn instead.
import { ZPKParser } from "../../formats/zpk";
import { bakeSprite, type BakedSprite } from "../../render/world/spriteTextures";
import { playerSpriteRow, SPRITE_HEADINGS, type SpriteAnimation, type SpriteFrames } from "./playerSprite";

export interface PlaySprites {
  walk: BakedSprite | null;
  stand: BakedSprite | null;
  tracer: BakedSprite | null;
  explosion: BakedSprite | null;
}

export const NO_PLAY_SPRITES: PlaySprites = { walk: null, stand: null, tracer: null, explosion: null };

export interface SpriteFolders {
  /** Where "man.blo" is looked for; empty when unknown. */
  player: string;
  /** Where "hctracers.blo" and "Weapons.blo" are looked for; empty when unknown. */
  projectiles: string;
}

function folderOf(path: string): string {
  const at = Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\"));
  return at <= 0 ? "" : path.slice(0, at);
}

/**
 * Player sprites come from the folder of the bundled "man.blo", else the game install folder;
 * projectile sprites from the folder of the bundled weapons archive, else the content library's
 * current folder.
 */
export function spriteFolders(settings: { bundledManBloPath: string; morvaskInstallPath: string; bundledWeaponsBloPath: string }, libraryFolder: string | null): SpriteFolders {
  return {
    player: folderOf(settings.bundledManBloPath) || settings.morvaskInstallPath.replace(/[\\/]+$/, ""),
    projectiles: folderOf(settings.bundledWeaponsBloPath) || (libraryFolder ?? "").replace(/[\\/]+$/, ""),
  };
}

const SOURCES: readonly [keyof PlaySprites, "player" | "projectiles", string, string][] = [
  ["walk", "player", "man.blo", "gfx00000.zpk"],
  ["stand", "player", "man.blo", "gfx00001.zpk"],
  ["tracer", "projectiles", "hctracers.blo", "LightTracerA.zpk"],
  ["explosion", "projectiles", "Weapons.blo", "gfx00202.zpk"],
];

/** Reads and bakes every sprite it can; a failure is logged and leaves that sprite null. */
export async function loadPlaySprites(
  folders: SpriteFolders, extract: (bloPath: string, entryName: string) => Promise<Uint8Array>, warn: (text: string) => void,
): Promise<PlaySprites> {
  const out: PlaySprites = { ...NO_PLAY_SPRITES };
  await Promise.all(
    SOURCES.map(async ([slot, folder, archive, entry]) => {
      if (!folders[folder]) return;
      const path = `${folders[folder]}/${archive}`;
      try {
        const baked = bakeSprite(ZPKParser.parse(await extract(path, entry)));
        if (!baked) throw new Error("the sprite has no frames or an implausible size");
        out[slot] = baked;
      } catch (err) {
        warn(`[MapEditor] ${entry} from ${path} not loaded: ${err instanceof Error ? err.message : String(err)}`);
      }
    }),
  );
  return out;
}

/** Column time in seconds and column counts of the player's walking and standing sprites. */
export function spriteFramesOf(sprites: PlaySprites): SpriteFrames {
  const columnTime = (s: BakedSprite | null) => (s && s.animTime > 0 ? (s.animTime * 0.01) / s.columnCount : 0.1);
  return {
    walkColumns: sprites.walk?.columnCount ?? 0,
    walkTime: columnTime(sprites.walk),
    standColumns: sprites.stand?.columnCount ?? 0,
    standTime: columnTime(sprites.stand),
  };
}

/**
 * The player frame to draw: the walking or standing sheet, its row from the heading (64 headings
 * spread over the sheet's rows) and the animation's column. Without a standing sheet a standing
 * player shows the walking sheet's first column. Null when there is no walking sheet.
 */
export function playerFrame(sprites: PlaySprites, anim: SpriteAnimation, rotation: number): { sprite: BakedSprite; index: number } | null {
  const walk = sprites.walk;
  if (!walk) return null;
  const sheet = anim.walking || !sprites.stand ? walk : sprites.stand;
  const column = anim.walking || sheet === sprites.stand ? anim.column : 0;
  const rows = Math.max(1, sheet.rowCount);
  const row = Math.min(rows - 1, Math.floor((playerSpriteRow(rotation) * rows) / SPRITE_HEADINGS));
  const cols = Math.max(1, sheet.columnCount);
  const index = row * cols + Math.max(0, Math.min(cols - 1, column));
  return { sprite: sheet, index: Math.min(sheet.frames.length - 1, index) };
}

/** The explosion's frame `ageMs` after it started (one every 20 ms); null once it has played. */
export function explosionFrame(sprite: BakedSprite, ageMs: number): number | null {
  const count = sprite.rowCount > 1 ? sprite.columnCount : sprite.frames.length;
  const frame = Math.floor(ageMs / 20);
  return frame >= 0 && frame < count ? frame : null;
}
