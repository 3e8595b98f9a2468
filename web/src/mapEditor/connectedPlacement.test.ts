import { beforeEach, describe, expect, it } from "vitest";
import { createAssetLibrary } from "./assetLibrary";
import { placeConnectedAsset } from "./connectedPlacement";
import { createMapEditorStore } from "./mapEditorStore";
import type { AssetRecord } from "./model";
import { createUndoStore } from "./undoStore";

const asset = (id: string, width: number, height: number): AssetRecord => ({ id, name: id, url: "", thumbnail: "", width, height });

describe("placing a connected asset", () => {
  beforeEach(() => localStorage.clear());

  it("puts the asset beside the object with the connection's transform, records it and selects it", () => {
    const stores = { store: createMapEditorStore(), undo: createUndoStore() };
    const library = createAssetLibrary();
    library.setState({ libraryObjects: [asset("wall.png", 100, 50), asset("post.png", 20, 50)] });
    stores.store.getState().setAssetDefaults("post.png", { hue: 30, scale: 3, flipY: true });
    const wall = { id: "w", assetId: "wall.png", x: 0, y: 0, rotation: 0, scale: 1 };
    stores.store.getState().setObjects([wall]);
    const placed = placeConnectedAsset(stores, library, wall, { assetId: "post.png", offsetX: 5, offsetY: 0, scale: 1, flipX: true }, "e", () => "new");
    // half the wall (50) + half the post (10) + the connection's offset
    expect(placed).toMatchObject({ id: "new", assetId: "post.png", x: 65, y: 0, scale: 1, flipX: true, flipY: true, hue: 30 });
    expect(stores.store.getState().selectedObjectId).toBe("new");
    expect(stores.undo.getState().getUndoDescription()).toBe("Add object");
  });
});
