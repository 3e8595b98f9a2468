// After entering an arena the joined chat channels are sent to the server: 1500 ms after the
// entry, once the controller is "in_zone" (checked every 500 ms, at most 20 times), and once
// more 4000 ms later.

export interface ChannelSyncDeps {
  setTimer(fn: () => void, ms: number): unknown;
  inZone(): boolean;
  channels(): string[];
  send(line: string): Promise<void>;
  log?(text: string): void;
}

export const SYNC_DELAY_MS = 1500;
export const SYNC_POLL_MS = 500;
export const SYNC_POLLS = 20;
export const SYNC_REPEAT_MS = 4000;

export function scheduleChannelSync(d: ChannelSyncDeps): void {
  const send = () => {
    const channels = d.channels();
    if (!channels.length) return;
    d.send(`?chat ${channels.join(",")}`).catch((err) => d.log?.(`[Net] sendChat failed: ${String(err)}`));
  };
  d.setTimer(() => {
    if (!d.channels().length) return;
    let tries = 0;
    const wait = () => {
      if (d.inZone()) {
        send();
        d.setTimer(send, SYNC_REPEAT_MS);
        return;
      }
      if (++tries >= SYNC_POLLS) return;
      d.setTimer(wait, SYNC_POLL_MS);
    };
    wait();
  }, SYNC_DELAY_MS);
}
