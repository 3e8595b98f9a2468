// Polls the bot processes' snapshots at once and every 2 s while mounted.
import { useEffect, useState } from "react";
import { errorText } from "../../lib/errorText";
import { SNAPSHOT_POLL_MS, emptyPoll, isStale, pollFailed, pollSucceeded, type SnapshotBot } from "./snapshotFeed";
import { defaultSnapshotSource, type SnapshotSource } from "./snapshotSource";

export interface BotSnapshots {
  bots: SnapshotBot[];
  stale: boolean;
  err: string | null;
  polls: number;
}

export function useBotSnapshots(serverDir: string | null, source: SnapshotSource = defaultSnapshotSource, now: () => number = Date.now): BotSnapshots {
  const [poll, setPoll] = useState(emptyPoll);
  useEffect(() => {
    let live = true;
    const once = () => {
      source(serverDir).then(
        (feed) => live && setPoll((p) => pollSucceeded(p, feed)),
        (err: unknown) => live && setPoll((p) => pollFailed(p, errorText(err))),
      );
    };
    once();
    const timer = setInterval(once, SNAPSHOT_POLL_MS);
    return () => {
      live = false;
      clearInterval(timer);
    };
  }, [serverDir, source]);
  return { bots: poll.bots, stale: isStale(poll.ts, now()), err: poll.err, polls: poll.polls };
}
