// "❓": the fixed list of edit and play controls.
const EDIT: [string, string][] = [
  ["Click", "Place / Select"], ["Drag", "Move selected"], ["Right Click", "Delete"], ["Delete", "Delete selected"], ["Q/E", "Rotate"],
  ["G", "Toggle snap"], ["Esc", "Deselect"], ["Middle Drag", "Pan"], ["Scroll", "Zoom"],
];
const PLAY: [string, string][] = [
  ["↑", "Forward thrust"], ["↓", "Backward thrust"], ["←/→", "Turn"], ["Z/X", "Strafe left/right"], ["LCtrl", "Fire weapon"],
  ["Space", "Jump"], ["A", "Throw grenade"], ["Scroll", "Smooth zoom"], ["Enter", "Commands (↑↓ history)"],
];

function Group({ title, rows }: { title: string; rows: [string, string][] }) {
  return (
    <div>
      <div className="font-bold text-cyan-300">{title}</div>
      {rows.map(([key, what]) => (
        <div key={key + what} className="flex justify-between gap-4">
          <kbd className="text-amber-300">{key}</kbd>
          <span>{what}</span>
        </div>
      ))}
    </div>
  );
}

export function ControlsHelp({ onClose }: { onClose(): void }) {
  return (
    <div className="absolute right-2 top-2 z-40 w-64 rounded border border-cyan-500/60 bg-gray-900/95 p-2 text-xs text-gray-200" data-testid="controls-help">
      <Group title="Edit Controls" rows={EDIT} />
      <Group title="Play Controls" rows={PLAY} />
      <button type="button" className="mt-1 rounded bg-gray-700 px-2" onClick={onClose}>
        Close
      </button>
    </div>
  );
}
