// The store's icon cache over the archive index and the sprite sources; loaded on first use.
import { spriteOf } from "../../services/archiveSprites";
import { mapViewerStore } from "../../services/mapViewerStore";
import { createIconCache } from "./itemIcons";

export const iconOf = createIconCache({
  index: () => mapViewerStore.getState().zpkIndex,
  folder: () => mapViewerStore.getState().bloDirectory ?? "",
  load: spriteOf,
});
