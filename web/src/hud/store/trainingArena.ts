// Building the training range's level for a zone: floor candidates from the archive index (the
// zone's folder is indexed when nothing is indexed yet), the stored or automatic floor, and a
// check that the floor sprite reads before the level is made.
import { mapViewerStore } from "../../services/mapViewerStore";
import {
  chooseFloor, FLOOR_EXTRACT_TEXT, floorCandidates, NO_FLOOR_TEXT, rangeLevel, TRAINING_FLOOR_KEY, type FloorCandidate,
} from "../../itemStore/trainingRange";
import type { LvlLevel } from "../../formats/lvl";
import type { ZoneAssets } from "../../play/zoneAssets";

export const LVB_FLOORS_KEY = "training-range-lvb";

export function readFloorChoice(): string | null {
  try {
    return localStorage.getItem(TRAINING_FLOOR_KEY);
  } catch {
    return null;
  }
}

export function writeFloorChoice(choice: string): void {
  try {
    localStorage.setItem(TRAINING_FLOOR_KEY, choice);
  } catch {
    // kept for this session only
  }
}

export function readLvbFloors(): boolean {
  try {
    return localStorage.getItem(LVB_FLOORS_KEY) === "true";
  } catch {
    return false;
  }
}

export async function indexedFloors(zoneFolder: string, includeLvb: boolean): Promise<FloorCandidate[]> {
  const viewer = mapViewerStore.getState();
  if (viewer.zpkIndex.size === 0 && !viewer.isIndexing) await viewer.buildZpkIndex(viewer.bloDirectory || zoneFolder).catch(() => undefined);
  return floorCandidates(mapViewerStore.getState().zpkIndex.values(), includeLvb);
}

export async function buildTrainingLevel(zoneFolder: string): Promise<{ lvl: LvlLevel; floor: FloorCandidate } | { error: string }> {
  const floor = chooseFloor(await indexedFloors(zoneFolder, readLvbFloors()), readFloorChoice());
  if (!floor) return { error: NO_FLOOR_TEXT };
  // The sprite sources load with the first range built.
  const { spriteOf } = await import("../../services/archiveSprites");
  const sprite = floor.bloPath ? await spriteOf(floor.bloPath, floor.entry).catch(() => null) : null;
  if (!sprite) return { error: FLOOR_EXTRACT_TEXT };
  return { lvl: rangeLevel(floor), floor };
}

/** Puts the training range's level in place of the zone's own; a failure is thrown with its text. */
export async function placeTrainingLevel(assets: ZoneAssets, stage: (text: string) => void): Promise<void> {
  stage("Building training arena...");
  const built = await buildTrainingLevel(assets.folder);
  if ("error" in built) throw new Error(built.error);
  assets.lvl = built.lvl;
  delete assets.lio;
}
