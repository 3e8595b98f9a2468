// The root's update steps: check at start and offer what was found, install it on request,
// and Ctrl+Shift+U shows a preview offer with sample notes.
import { useEffect, useState } from "react";
import type { UpdateOffer } from "./appUpdate";
import { PREVIEW_NOTES } from "../account/releaseNotes";
import { UpdatePrompt } from "./UpdatePrompt";
import { checkForUpdate, fetchReleaseHistory, installUpdate } from "./updateService";
import { errorText } from "../lib/errorText";

const PREVIEW_OFFER: UpdateOffer = { available: true, version: "99.0.0-preview", notes: PREVIEW_NOTES };

export function UpdateOfferHost() {
  const [offer, setOffer] = useState<UpdateOffer | null>(null);
  const [updating, setUpdating] = useState(false);
  const [progress, setProgress] = useState(0);
  const [installError, setInstallError] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    void checkForUpdate().then((found) => {
      if (live && found.available) setOffer(found);
    });
    return () => {
      live = false;
    };
  }, []);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.ctrlKey && e.shiftKey && e.key.toLowerCase() === "u") {
        e.preventDefault();
        setInstallError(null);
        setOffer(PREVIEW_OFFER);
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);

  if (!offer) return null;
  const onUpdate = () => {
    setUpdating(true);
    setInstallError(null);
    setProgress(0);
    installUpdate(setProgress).catch((err: unknown) => {
      console.error("[autoUpdate] Install failed:", err);
      setInstallError(errorText(err));
      setUpdating(false);
    });
  };
  return (
    <UpdatePrompt
      offer={offer}
      updating={updating}
      progress={progress}
      installError={installError}
      onUpdate={onUpdate}
      onDismiss={() => setOffer(null)}
      fetchHistory={fetchReleaseHistory}
    />
  );
}
