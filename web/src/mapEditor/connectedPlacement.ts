// Placing a connected asset next to an object: each side's opaque box (else the whole image)
// with its per-axis scale; the new object takes the connection's transform, else its asset's.
import { offeredObjects, type AssetLibraryApi } from "./assetLibrary";
import { placeObject, type EditorStores } from "./editActions";
import { directionInfo, type Connection, type Direction, type EditorObject } from "./model";
import { connectedPosition } from "./placement";

export function placeConnectedAsset(
  stores: EditorStores,
  library: AssetLibraryApi,
  current: EditorObject,
  connection: Connection,
  direction: Direction,
  newId: () => string = () => crypto.randomUUID(),
): EditorObject {
  const st = stores.store.getState();
  const assets = offeredObjects(library.getState());
  const boxOf = (assetId: string) => {
    const a = assets.find((x) => x.id === assetId);
    return a?.opaqueBounds ?? { width: a?.width ?? 0, height: a?.height ?? 0, centerOffsetX: 0, centerOffsetY: 0 };
  };
  const d = st.getAssetDefaults(connection.assetId);
  const scale = connection.scale ?? d.scale ?? 1;
  const scaleX = connection.scaleX ?? d.scaleX ?? 1;
  const scaleY = connection.scaleY ?? d.scaleY ?? 1;
  const flipX = connection.flipX ?? d.flipX ?? false;
  const flipY = connection.flipY ?? d.flipY ?? false;
  const side = (o: { scale?: number; scaleX?: number; scaleY?: number; flipX?: boolean; flipY?: boolean }) => ({
    scaleX: (o.scale ?? 1) * (o.scaleX ?? 1) * st.assetScale * (o.flipX ? -1 : 1),
    scaleY: (o.scale ?? 1) * (o.scaleY ?? 1) * st.assetScale * (o.flipY ? -1 : 1),
  });
  const at = connectedPosition(
    current.x,
    current.y,
    { box: boxOf(current.assetId), ...side(current) },
    { box: boxOf(connection.assetId), ...side({ scale, scaleX, scaleY, flipX, flipY }) },
    directionInfo(direction).step,
    connection.offsetX,
    connection.offsetY,
  );
  const object: EditorObject = {
    id: newId(),
    assetId: connection.assetId,
    x: at.x,
    y: at.y,
    rotation: connection.rotation ?? d.rotation ?? 0,
    scale,
    scaleX,
    scaleY,
    flipX,
    flipY,
  };
  for (const key of ["hue", "saturation", "value", "opacity", "physicsEnabled"] as const) {
    if (d[key] !== undefined) (object as unknown as Record<string, unknown>)[key] = d[key];
  }
  placeObject(stores, object);
  stores.store.getState().setSelectedObjectIds(new Set([object.id]));
  return object;
}
