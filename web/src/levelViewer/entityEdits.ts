// Entity edits of the level canvas: placing, moving, deleting, copying and pasting placed
// objects, each answering the new entity list and its history entry.
import { DetailLevel, ExtraDataMeaning, SortOrder, Transluency, defaultEntity, type LvlEntity, type LvlLevel, type SpriteReference } from "../formats/lvl";
import type { EditEntry } from "./editHistory";
import { TILE } from "./canvasRules";

export function newEntity(objectId: number, frameIndex: number, x: number, y: number): LvlEntity {
  return {
    ...defaultEntity(),
    x, y, objectId, frameIndex,
    hue: 0, saturation: 0, value: 0,
    sortOrder: SortOrder.DynamicSorted,
    animationTime: 0,
    transluency: Transluency.Opaque,
    timeDelta: 0,
    extraData: 0,
    extraDataMeaning: ExtraDataMeaning.LoopDelay,
    detailLevel: DetailLevel.Low,
    smartTransluency: false,
    lightIntensity: 0,
  };
}

/** Where a click places an object so that its frame's centre sits on the 16-pixel grid. */
export function placementPosition(pointer: { x: number; y: number }, frame: { x: number; y: number; width: number; height: number }) {
  return {
    x: Math.round((pointer.x - frame.x - frame.width / 2) / TILE) * TILE,
    y: Math.round((pointer.y - frame.y - frame.height / 2) / TILE) * TILE,
  };
}

/** Index of the level's object reference, appended when missing. */
export function objectIndexFor(objects: SpriteReference[], ref: SpriteReference): number {
  const lower = (s: string | null) => (s ?? "").toLowerCase();
  let i = objects.findIndex((o) => lower(o.fileName) === lower(ref.fileName) && lower(o.id) === lower(ref.id));
  if (i < 0) i = objects.findIndex((o) => lower(o.id) === lower(ref.id));
  if (i >= 0) return i;
  objects.push({ ...ref });
  return objects.length - 1;
}

export function entityEdit(type: EditEntry["type"], before: readonly LvlEntity[], after: readonly LvlEntity[], selectedBefore: number[], selectedAfter: number[]): EditEntry {
  return { type, beforeEntities: before.map((e) => ({ ...e })), afterEntities: after.map((e) => ({ ...e })), selectedIndices: selectedAfter, selectedBefore };
}

export function moveEntities(entities: readonly LvlEntity[], indices: readonly number[], dx: number, dy: number): LvlEntity[] {
  const set = new Set(indices);
  return entities.map((e, i) => (set.has(i) ? { ...e, x: e.x + dx, y: e.y + dy } : e));
}

export function deleteEntities(entities: readonly LvlEntity[], indices: readonly number[]): LvlEntity[] {
  const set = new Set(indices);
  return entities.filter((_, i) => !set.has(i));
}

export interface CopiedEntity {
  entity: LvlEntity;
  fileName: string | null;
  id: string;
  frameX: number;
  frameY: number;
}

export interface EntityClipboard {
  items: CopiedEntity[];
  originX: number;
  originY: number;
}

/** Copies entities with their object names and frame offsets, around their mean position. */
export function copyEntities(level: Pick<LvlLevel, "entities" | "objects">, indices: readonly number[], frameOf: (e: LvlEntity) => { x: number; y: number } | null): EntityClipboard {
  const items: CopiedEntity[] = [];
  for (const i of indices) {
    const e = level.entities[i];
    const ref = e && level.objects[e.objectId];
    if (!ref) {
      console.warn(`[Copy] Entity ${i} refers to object ${e?.objectId} outside the objects table, skipping`);
      continue;
    }
    const f = frameOf(e) ?? { x: 0, y: 0 };
    items.push({ entity: { ...e }, fileName: ref.fileName, id: ref.id, frameX: f.x, frameY: f.y });
  }
  const n = Math.max(1, items.length);
  return { items, originX: items.reduce((s, c) => s + c.entity.x, 0) / n, originY: items.reduce((s, c) => s + c.entity.y, 0) / n };
}

/**
 * Pastes around a point: objects are found by names (else appended); an object that already
 * existed keeps its look by correcting for the difference in frame offsets.
 */
export function pasteEntities(
  level: Pick<LvlLevel, "entities" | "objects">,
  clip: EntityClipboard,
  at: { x: number; y: number },
  snap: boolean,
  frameOfObject: (objectIndex: number, frame: number) => { x: number; y: number } | null,
): { entities: LvlEntity[]; pastedIndices: number[] } {
  let dx = at.x - clip.originX;
  let dy = at.y - clip.originY;
  if (snap) {
    dx = Math.round(dx / TILE) * TILE;
    dy = Math.round(dy / TILE) * TILE;
  }
  const entities = [...level.entities];
  const pastedIndices: number[] = [];
  for (const c of clip.items) {
    if (!c.id) {
      console.warn("[Paste] Could not determine object for entity (no ZPK name), skipping");
      continue;
    }
    const known = level.objects.length;
    const objectId = objectIndexFor(level.objects, { fileName: c.fileName, id: c.id });
    const existing = objectId < known ? frameOfObject(objectId, c.entity.frameIndex) : null;
    const fx = existing ? c.frameX - existing.x : 0;
    const fy = existing ? c.frameY - existing.y : 0;
    entities.push({ ...c.entity, objectId, x: c.entity.x + dx + fx, y: c.entity.y + dy + fy });
    pastedIndices.push(entities.length - 1);
  }
  return { entities, pastedIndices };
}

/** Every entity with the same object (and frame, unless `anyFrame`) as the first selected. */
export function selectSame(entities: readonly LvlEntity[], first: number, anyFrame: boolean): number[] {
  const f = entities[first];
  if (!f) return [];
  return entities.flatMap((e, i) => (e.objectId === f.objectId && (anyFrame || e.frameIndex === f.frameIndex) ? [i] : []));
}

export const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));
