import { afterEach, describe, expect, it } from "vitest";
import { getMapName, getMapPath, onSyncMessage, sendSyncMessage, setMapName, setMapPath, type PaletteSyncMessage } from "./paletteSync";

describe("palette sync", () => {
  const others: BroadcastChannel[] = [];
  afterEach(() => others.splice(0).forEach((c) => c.close()));

  it("delivers messages between pages both ways and stops after unsubscribing", async () => {
    const other = new BroadcastChannel("palette-sync");
    others.push(other);
    const seenByOther: unknown[] = [];
    other.onmessage = (e) => seenByOther.push(e.data);
    const seen: PaletteSyncMessage[] = [];
    const off = onSyncMessage((m) => seen.push(m));
    sendSyncMessage({ type: "TAB_CHANGED", payload: "physics" });
    other.postMessage({ type: "NAVIGATE_TO", payload: { cameraX: 1, cameraY: 2 } });
    other.postMessage("not a message");
    await new Promise((r) => setTimeout(r, 50));
    expect(seenByOther).toEqual([{ type: "TAB_CHANGED", payload: "physics" }]);
    expect(seen).toEqual([{ type: "NAVIGATE_TO", payload: { cameraX: 1, cameraY: 2 } }]);
    off();
    other.postMessage({ type: "MAP_UNLOADED" });
    await new Promise((r) => setTimeout(r, 50));
    expect(seen).toHaveLength(1);
  });

  it("remembers the shown level's name and path", () => {
    setMapName("dunes.lvl");
    setMapPath("/zone/dunes.lvl");
    expect([getMapName(), getMapPath(), localStorage.getItem("palette_current_map_path")]).toEqual(["dunes.lvl", "/zone/dunes.lvl", "/zone/dunes.lvl"]);
    setMapPath(null);
    expect(getMapPath()).toBeNull();
  });
});
