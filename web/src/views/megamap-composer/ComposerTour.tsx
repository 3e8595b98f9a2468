// The composer's guided tour: thirteen steps checked off as the user does them, two of which
// offer to do the work, and the cheat sheet of the canvas's keys and gestures.
import { useStore } from "zustand";
import type { StoreApi } from "zustand/vanilla";
import type { ComposerState } from "./composerStore";

interface TourStep {
  text: string;
  done(s: ComposerState): boolean;
  offer?: { label: string; run(s: ComposerState): void };
}

const sameRect = (a: { x0: number; y0: number; x1: number; y1: number }, b: { x0: number; y0: number; x1: number; y1: number }) =>
  a.x0 === b.x0 && a.y0 === b.y0 && a.x1 === b.x1 && a.y1 === b.y1;

export const TOUR_STEPS: readonly TourStep[] = [
  { text: "Set the Morvask install folder", done: (s) => s.rootStatus === "ok" },
  { text: "Scan the folder for maps", done: (s) => s.sourcesScanned },
  { text: "Add a map from the list", done: (s) => s.pieces.length >= 1 },
  {
    text: "Add a second map",
    done: (s) => s.pieces.length >= 2,
    offer: {
      label: "add two for me",
      run: (s) => {
        const free = s.sourceMaps.filter((m) => !s.pieces.some((p) => p.source.toLowerCase() === m.file.toLowerCase())).slice(0, 2);
        void (async () => {
          for (const m of free) await s.toggleMap(m.file);
        })();
      },
    },
  },
  { text: "Select a map on the sheet", done: (s) => s.selectedPieceId !== null },
  { text: "Drag a map to a new place", done: (s) => s.manualLayout },
  { text: "Trim a map by an edge or with ✂", done: (s) => s.pieces.some((p) => s.mapMeta[p.source.toLowerCase()] && !sameRect(p.rect, s.mapMeta[p.source.toLowerCase()].crop)) },
  { text: "Alt-drag an eraser zone over a map", done: (s) => s.pieces.some((p) => (p.exclude ?? []).length > 0) },
  { text: "Measure floors and archives", done: (s) => s.fullMeasured },
  { text: "Check the gauges stay green", done: (s) => s.layout !== null },
  { text: "Name the megamap", done: (s) => s.draftName !== "myMegamap" && s.draftName.trim() !== "" },
  {
    text: "Save it as a recipe",
    done: (s) => s.savedRecipeNames.includes(s.draftName),
    offer: { label: "save it for me", run: (s) => s.saveRecipe() },
  },
  { text: "Build the megamap", done: (s) => s.buildResult !== null },
];

const CHEAT_SHEET = [
  "Click a map in the list to add it; click again to remove it.",
  "Drag a map to move it; drag an edge or corner to trim it.",
  "Alt-drag over a map draws an eraser zone; Delete blanks its ground, Delete again removes it.",
  "Arrow keys nudge the selected map by 1 tile, Shift+arrow by 16.",
  "Delete or Backspace removes the selected map.",
  "Ctrl+Z undoes; Ctrl+Y or Ctrl+Shift+Z redoes.",
  "Drag empty space to pan; the wheel zooms.",
];

export function ComposerTour({ store, onClose }: { store: StoreApi<ComposerState>; onClose(done: boolean): void }) {
  const s = useStore(store, (state) => state);
  const doneCount = TOUR_STEPS.filter((step) => step.done(s)).length;
  return (
    <div className="card-neon flex gap-6 rounded p-2 text-xs" data-testid="megamap-tour">
      <ol className="list-decimal pl-5">
        {TOUR_STEPS.map((step) => (
          <li key={step.text} className={step.done(s) ? "text-green-400 line-through" : ""}>
            {step.text}
            {step.offer && !step.done(s) && (
              <button className="btn-neon ml-2 rounded px-1" onClick={() => step.offer!.run(store.getState())}>
                {step.offer.label}
              </button>
            )}
          </li>
        ))}
      </ol>
      <div className="flex flex-col gap-1">
        <div className="text-cyan-300">Cheat sheet</div>
        {CHEAT_SHEET.map((line) => (
          <div key={line}>{line}</div>
        ))}
        <div className="mt-2 flex gap-2">
          <span>
            {doneCount}/{TOUR_STEPS.length} done
          </span>
          <button className="btn-neon rounded px-1" onClick={() => onClose(true)}>
            End tour
          </button>
          <button className="btn-neon rounded px-1" onClick={() => onClose(false)}>
            Hide
          </button>
        </div>
      </div>
    </div>
  );
}
