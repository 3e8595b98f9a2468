// The emoji picker of the chat inputs: the shortcode groups, each emoji inserted as itself.
import { useState } from "react";
import { EMOJI_GROUPS } from "./emoji";

export function EmojiPicker({ onPick, onClose }: { onPick(emoji: string): void; onClose(): void }) {
  const [group, setGroup] = useState(EMOJI_GROUPS[0].name);
  const codes = EMOJI_GROUPS.find((g) => g.name === group)?.codes ?? [];
  return (
    <div data-testid="emoji-picker" data-ui-panel className="w-64 rounded border border-gray-600 bg-gray-900 p-1 text-sm" onKeyDown={(e) => e.key === "Escape" && onClose()}>
      <div className="mb-1 flex gap-2 text-xs">
        {EMOJI_GROUPS.map((g) => (
          <button key={g.name} type="button" className={g.name === group ? "text-white underline" : "text-gray-400"} onClick={() => setGroup(g.name)}>
            {g.name}
          </button>
        ))}
        <button type="button" aria-label="Close emoji picker" className="ml-auto text-gray-400" onClick={onClose}>
          ✕
        </button>
      </div>
      <div className="grid grid-cols-8 gap-0.5">
        {codes.map(([code, emoji]) => (
          <button key={code} type="button" title={code} className="rounded hover:bg-gray-700" onClick={() => onPick(emoji)}>
            {emoji}
          </button>
        ))}
      </div>
    </div>
  );
}
