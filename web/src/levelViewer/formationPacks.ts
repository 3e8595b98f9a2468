// The formation pack library: packs kept in "formationPacks.json" in the application data
// folder ({version 1, packs}), loaded once, saved after every change with two-space indentation,
// and listeners told of each change.
import { appDataDir } from "../ipc/plugins/path";
import { joinPath, readTextAt, writeTextAt } from "../services/fileAccess";
import type { BitmaskEntry, FormationPack, FormationSlot, SpriteRef } from "./formationPlacement";

export const PACKS_FILE = "formationPacks.json";

export interface PackFiles {
  read(): Promise<string>;
  write(text: string): Promise<void>;
  now(): string;
  newId(): string;
}

export interface InteriorFill {
  floor?: number;
  physics?: number;
  vision?: number;
}

export function createPackLibrary(files: PackFiles) {
  let packs: FormationPack[] = [];
  let loading: Promise<void> | null = null;
  const listeners = new Set<(packs: readonly FormationPack[]) => void>();

  const save = async () => {
    for (const l of listeners) l(packs);
    try {
      await files.write(JSON.stringify({ version: 1, packs }, null, 2));
    } catch (err) {
      console.error("[PackLib] Failed to save:", err);
    }
  };
  const change = async (id: string, edit: (p: FormationPack) => FormationPack): Promise<FormationPack | null> => {
    await load();
    const at = packs.findIndex((p) => p.id === id);
    if (at < 0) return null;
    const next = { ...edit(packs[at]), updatedAt: files.now() };
    packs = packs.map((p, i) => (i === at ? next : p));
    await save();
    return next;
  };
  function load(): Promise<void> {
    loading ??= files.read().then(
      (text) => {
        const parsed = JSON.parse(text) as { packs?: unknown };
        packs = Array.isArray(parsed?.packs) ? (parsed.packs as FormationPack[]).filter((p) => p && typeof p.id === "string" && Array.isArray(p.slots)) : [];
        console.log(`[PackLib] Loaded ${packs.length} packs`);
      },
      () => {
        packs = [];
      },
    ).catch(() => {
      packs = [];
    });
    return loading;
  }

  return {
    load,
    list: () => packs as readonly FormationPack[],
    find: (id: string) => packs.find((p) => p.id === id) ?? null,
    subscribe(listener: (packs: readonly FormationPack[]) => void) {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
    async create(name: string, spanX: number, spanY: number): Promise<FormationPack> {
      await load();
      const at = files.now();
      const pack: FormationPack = { id: files.newId(), name, spanX, spanY, slots: [], createdAt: at, updatedAt: at };
      packs = [...packs, pack];
      await save();
      return pack;
    },
    async remove(id: string) {
      await load();
      packs = packs.filter((p) => p.id !== id);
      await save();
    },
    setSpan: (id: string, spanX: number, spanY: number) => change(id, (p) => ({ ...p, spanX, spanY })),
    setSlots: (id: string, slots: FormationSlot[]) => change(id, (p) => ({ ...p, slots })),
    setBitmask: (id: string, gridSize: number, entries: BitmaskEntry[], interior: InteriorFill = {}) =>
      change(id, (p) => ({ ...p, gridSize, bitmaskEntries: entries, interiorFloor: interior.floor, interiorPhysics: interior.physics, interiorVision: interior.vision })),
    setInterior: (id: string, interior: InteriorFill) => change(id, (p) => ({ ...p, interiorFloor: interior.floor, interiorPhysics: interior.physics, interiorVision: interior.vision })),
    setWallFloor: (id: string, ref: SpriteRef | undefined) => change(id, (p) => ({ ...p, wallFloorRef: ref })),
  };
}

export type PackLibrary = ReturnType<typeof createPackLibrary>;

async function packsPath(): Promise<string> {
  return joinPath(await appDataDir(), PACKS_FILE);
}

/** The library over the application data folder. */
export const packLibrary = createPackLibrary({
  read: async () => readTextAt(await packsPath()),
  write: async (text) => writeTextAt(await packsPath(), text),
  now: () => new Date().toISOString(),
  newId: () => crypto.randomUUID(),
});
