// The services the playground runs beside the game: the stall watch and its phases, the load-stage
// marker, the bitmap fonts, the play cursor and the hit audit's console function.
import { useEffect } from "react";
import { clearLoadStage } from "../../lib/loadStage";
import { exposeHitAudit } from "../../play/hitAudit";
import { setPlayCursorActive, setRetailCursorArt } from "../../play/playCursor";
import { armStallWatch, setStallPhase } from "../../play/stallWatchPage";
import { loadBitmapFonts } from "../../render/bitmapFonts";
import { gameInstallPath } from "../../stores/gameInstallPath";
import { usePlaygroundStore } from "../../stores/useGameStores";

export function usePlaygroundServices(zoneShown: boolean, ready: boolean): void {
  const legacyUi = usePlaygroundStore((s) => s.debugOverlays.legacyUi === true);
  useEffect(() => setRetailCursorArt(legacyUi), [legacyUi]);

  useEffect(() => {
    armStallWatch();
    exposeHitAudit();
  }, []);

  useEffect(() => {
    if (!zoneShown) return;
    setStallPhase("warmup");
    void gameInstallPath().then((folder) => loadBitmapFonts(folder || undefined));
    setPlayCursorActive(true);
    return () => setPlayCursorActive(false);
  }, [zoneShown]);

  useEffect(() => {
    if (!ready) return;
    setStallPhase("gameplay");
    clearLoadStage();
  }, [ready]);
}
