import { beforeEach, describe, expect, it } from "vitest";
import { analyseZone, forgetZoneAnalyses, resourceFields, zoneAnalysisFor, zoneCacheFile, zoneFingerprint, type ZoneInput } from "./zoneAnalysis";

// Two 8 × 8 rooms joined by a one-tile corridor, and a long hall along the bottom that opens
// on the left room through a gap (so its edge touches another room, not only walls).
const ROWS = [
  "##############################",
  "#........###........##########",
  "#........###........##########",
  "#........###........##########",
  "#........###........##########",
  "#...................##########",
  "#........###........##########",
  "#........###........##########",
  "#........###........##########",
  "##############################",
];

function zone(rows: string[], fields: Partial<ZoneInput> = {}): ZoneInput {
  const width = rows[0].length;
  const physics = new Uint8Array(width * rows.length);
  rows.forEach((row, y) => [...row].forEach((c, x) => (physics[y * width + x] = c === "#" ? 30 : c === "D" ? 40 : 0)));
  return { width, height: rows.length, physics, doorTiles: [], flags: [], hides: [], ...fields };
}

const px = (tx: number) => tx * 16 + 8;

beforeEach(() => forgetZoneAnalyses());

describe("zone analysis", () => {
  it("names a zone by its size and the FNV-1a hash of its physics bytes", () => {
    expect(zoneFingerprint(1, 1, new Uint8Array([0x61]))).toBe("1x1-e40c292c");
    expect(zoneFingerprint(0, 0, new Uint8Array())).toBe("0x0-811c9dc5");
    expect(zoneCacheFile("3x2-0000beef")).toBe(".zonecache/zone-3x2-0000beef.json");
  });

  it("grows one room per walled area and scores enclosed rooms", () => {
    const a = analyseZone(zone(ROWS));
    expect(a.version).toBe(4);
    expect(a.rooms).toHaveLength(2);
    const [left, right] = [...a.rooms].sort((p, q) => p.centre.x - q.centre.x);
    // The corridor is split between the two rooms as they grow toward each other.
    expect(left.tiles + right.tiles).toBe(8 * 8 * 2 + 3);
    expect(left.box).toEqual({ x0: 16, y0: 16, x1: expect.any(Number), y1: 144 });
    for (const room of a.rooms) {
      expect(room.enclosure).toBeGreaterThan(0.9);
      expect(room.enclosure).toBeLessThan(1);
      expect(room.score).toBeCloseTo(room.enclosure * Math.log(room.tiles) * (1 + room.spawnDistance / 1000), 9);
      expect(room.flag).toBeNull();
    }
  });

  it("drops rooms whose centre is near a flag and keeps the others for their nearest flag", () => {
    const flagInRight = { x: px(19), y: px(5) };
    const a = analyseZone(zone(ROWS, { flags: [flagInRight] }));
    expect(a.rooms).toHaveLength(1);
    expect(a.rooms[0].centre.x).toBeLessThan(px(10));
    expect(a.rooms[0].flag).toEqual(flagInRight);
    // Spawn distance counts from the tiles around the flags' centroid.
    expect(a.rooms[0].spawnDistance).toBeGreaterThan(0);
  });

  it("keeps no room smaller than 30 tiles or with open sides", () => {
    const small = ["#######", "#.....#", "#.....#", "#.....#", "#######"];
    expect(analyseZone(zone(small)).rooms).toHaveLength(0);
    // Door tiles count as open floor: a closed door does not seal the rooms off.
    const withDoor = ROWS.map((r, y) => (y === 5 ? r.slice(0, 9) + "DDD" + r.slice(12) : r));
    const doorTiles = [5 * 30 + 9, 5 * 30 + 10, 5 * 30 + 11];
    expect(analyseZone(zone(withDoor)).rooms.map((r) => r.enclosure)).toEqual([1, 1]);
    expect(analyseZone(zone(withDoor, { doorTiles })).rooms.every((r) => r.enclosure < 1)).toBe(true);
  });

  it("chains hides within 1400 px into fields", () => {
    const fields = resourceFields([
      { x: 0, y: 0 },
      { x: 1300, y: 0 },
      { x: 2600, y: 0 },
      { x: 5000, y: 0 },
    ]);
    expect(fields).toEqual([
      { x: 1300, y: 0, count: 3 },
      { x: 5000, y: 0, count: 1 },
    ]);
  });

  it("works a zone out once per worker and keeps it in the cache folder", () => {
    const files = new Map<string, string>();
    const store = { read: (p: string) => files.get(p) ?? null, write: (p: string, t: string) => void files.set(p, t) };
    const input = zone(ROWS);
    const first = zoneAnalysisFor(input, store);
    const path = zoneCacheFile(first.fingerprint);
    expect(JSON.parse(files.get(path)!)).toEqual(first);
    expect(zoneAnalysisFor(input, store)).toBe(first);

    // Another worker finds the file; a file of another version is worked out again.
    forgetZoneAnalyses();
    files.set(path, JSON.stringify({ ...first, rooms: [] }));
    expect(zoneAnalysisFor(input, store).rooms).toEqual([]);
    forgetZoneAnalyses();
    files.set(path, JSON.stringify({ ...first, version: 3, rooms: [] }));
    expect(zoneAnalysisFor(input, store).rooms).toHaveLength(2);
    forgetZoneAnalyses();
    files.set(path, "{not json");
    expect(zoneAnalysisFor(input, store).rooms).toHaveLength(2);
  });
});
