// The zone launcher reads the auto-join address from the local-server store and the play flow
// writes it into the bot-swarm settings; the settings hold the one value and the store reads
// and writes through them.
import { botSwarmSettings } from "../../bots/swarmSettings";
import { useLocalServerStore } from "../../stores/useLocalServerStore";

let linked = false;

export function shareAutoJoinAddr(): void {
  if (linked) return;
  linked = true;
  const settings = botSwarmSettings();
  useLocalServerStore.getState().shareAutoJoinAddr({
    get: () => settings.getState().autoJoinAddr,
    set: (addr) => settings.getState().setAutoJoinAddr(addr),
    subscribe: (listener) => settings.subscribe((s, before) => s.autoJoinAddr !== before.autoJoinAddr && listener(s.autoJoinAddr)),
  });
}
