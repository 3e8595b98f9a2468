// The inventory side of driving another vehicle: its own items become the innate items while it is
// driven, and the player's own innate items come back on leaving it.
import { useInventoryStore } from "../stores/useGameStores";

type Store = Pick<typeof useInventoryStore, "getState">;

export function innateItemSwap(store: Store = useInventoryStore) {
  let own: number[] | null = null;
  return (vehicle: Record<string, unknown> | null, innate: ReadonlyMap<number, number> | null) => {
    const s = store.getState();
    if (vehicle) {
      if (own === null) own = [...s.innateItemIds];
      s.setInnateItems([...(innate?.keys() ?? [])]);
    } else if (own !== null) {
      s.setInnateItems(own);
      own = null;
    }
  };
}
