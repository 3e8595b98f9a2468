// Where the palette editor finds its sprites: the character archive "man.blo" and each
// vehicle's sprite, tried over the candidate archives and entry names in order; a vehicle's
// result (found or not) is cached under archive name + "::" + id.
import { VehicleType, type Vehicle, type VehicleGraphic } from "../formats/veh";
import { ZPKParser, type ZpkSprite } from "../formats/zpk";

export interface SpriteLoadDeps {
  extract(bloPath: string, entry: string): Promise<Uint8Array>;
  warn(text: string): void;
}

const trimSep = (p: string) => p.replace(/[\\/]+$/, "");
const folderOf = (p: string) => p.slice(0, Math.max(p.lastIndexOf("/"), p.lastIndexOf("\\")));
const isNone = (name: string | undefined) => !name || name.trim() === "" || name.trim().toLowerCase() === "none";

/** The archives that may hold the character sprites, in the order they are tried. */
export function characterArchiveCandidates(setting: string, installFolder: string, zoneFolder: string | null): string[] {
  const out: string[] = [];
  if (setting) out.push(setting);
  if (installFolder) out.push(`${trimSep(installFolder)}/man.blo`, `${trimSep(installFolder)}/zones/man.blo`);
  if (zoneFolder) out.push(`${trimSep(zoneFolder)}/man.blo`);
  return out;
}

/** Archive paths and entry names for a vehicle sprite; empty for the archive name "None". */
export function vehicleSpriteCandidates(
  graphic: Pick<VehicleGraphic, "blobName" | "blobId">, zoneFolder: string | null, characterArchive: string | null, installFolder: string,
): { archives: string[]; entries: string[] } {
  if (isNone(graphic.blobName) || !graphic.blobId) return { archives: [], entries: [] };
  const name = graphic.blobName.trim();
  const withBlo = (p: string) => (/\.blo$/i.test(name) ? [p] : [p, p + ".blo"]);
  const archives: string[] = [];
  if (zoneFolder) archives.push(...withBlo(`${trimSep(zoneFolder)}/${name}`));
  if (characterArchive) archives.push(...withBlo(`${folderOf(characterArchive)}/${name}`));
  if (installFolder) {
    archives.push(`${trimSep(installFolder)}/${name}`, `${trimSep(installFolder)}/zones/${name}`);
    if (!/\.blo$/i.test(name)) archives.push(`${trimSep(installFolder)}/${name}.blo`, `${trimSep(installFolder)}/zones/${name}.blo`);
  }
  const id = graphic.blobId.trim();
  const entries = /\.zpk$/i.test(id) ? [id] : [id, id + ".zpk"];
  return { archives: [...new Set(archives)], entries };
}

export type StageKind = "stopped" | "walking" | "death";

const graphicOf = (v: Vehicle, field: string) => v[field] as VehicleGraphic | undefined;
const usable = (g: VehicleGraphic | undefined) => (g && !isNone(g.blobName) && g.blobId ? g : undefined);

/** The graphic shown for a vehicle: rolling (car), occupied (dependent) or base (computer). */
export function vehicleMainGraphic(v: Vehicle): VehicleGraphic | undefined {
  if (v.type === VehicleType.Car) return graphicOf(v, "spriteRoll");
  if (v.type === VehicleType.Dependent) return graphicOf(v, "spriteOccupied");
  if (v.type === VehicleType.Computer) return graphicOf(v, "spriteBase");
  return graphicOf(v, "spriteRoll") ?? graphicOf(v, "spriteOccupied") ?? graphicOf(v, "spriteBase");
}

/** The stage's stopped, walking and death graphics of a vehicle. */
export function vehicleStageGraphic(v: Vehicle, kind: StageKind): VehicleGraphic | undefined {
  const main = vehicleMainGraphic(v);
  if (v.type === VehicleType.Car) {
    const field = kind === "stopped" ? "spriteStopped" : kind === "walking" ? "spriteThrust" : "spriteBroken";
    return usable(graphicOf(v, field)) ?? main;
  }
  if (v.type === VehicleType.Dependent) return kind === "death" ? usable(graphicOf(v, "spriteBroken")) ?? main : main;
  return main;
}

/** The first candidate pair that parses as a sprite, or null. */
export async function firstSprite(archives: string[], entries: string[], deps: SpriteLoadDeps): Promise<ZpkSprite | null> {
  for (const archive of archives) {
    for (const entry of entries) {
      try {
        const sprite = ZPKParser.safeParse(await deps.extract(archive, entry));
        if (sprite) return sprite;
      } catch {
        // the next candidate
      }
    }
  }
  return null;
}

export class VehicleSpriteCache {
  private readonly found = new Map<string, ZpkSprite | null>();

  constructor(private readonly deps: SpriteLoadDeps) {}

  async load(graphic: VehicleGraphic, zoneFolder: string | null, characterArchive: string | null, installFolder: string): Promise<ZpkSprite | null> {
    if (isNone(graphic.blobName)) return null;
    const key = `${graphic.blobName}::${graphic.blobId}`;
    if (this.found.has(key)) return this.found.get(key)!;
    const { archives, entries } = vehicleSpriteCandidates(graphic, zoneFolder, characterArchive, installFolder);
    const sprite = await firstSprite(archives, entries, this.deps);
    if (!sprite) {
      this.deps.warn(`[PaletteView] Could not load ZPK for vehicle: ${graphic.blobName}/${graphic.blobId} (tried ${archives.length * entries.length} paths)`);
    }
    this.found.set(key, sprite);
    return sprite;
  }
}
