// A client session over the page's network controller, without a game view: it keeps the
// chat lines and the last published roster so a browser check can read what a zone sent.
import { ClientSession } from "../net/clientSession";
import { netController } from "../net/netController";
import type { ChatLine, RosterSummary } from "../net/sessionModel";

export interface NetSessionTest {
  connectAndJoin(addr: string, alias: string, arena: string): Promise<void>;
  state(): string;
  chatLines(): ChatLine[];
  roster(): RosterSummary | null;
  disconnect(): Promise<void>;
}

export function mountNetSessionTest(): NetSessionTest {
  const lines: ChatLine[] = [];
  let roster: RosterSummary | null = null;
  let alias = "";
  const session = new ClientSession({
    now: () => performance.now(),
    ownAlias: () => alias,
    zoneTeams: () => [],
    canvas: () => null,
    chat: (line) => void lines.push(line),
    ignoreList: () => [],
    zoneTransitionEndedAt: () => 0,
    requestFrame: (callback) => void requestAnimationFrame(() => callback()),
    publish: (published) => void (roster = published),
    setTimeout: (callback, ms) => void setTimeout(callback, ms),
    zoneAddress: () => netController.address,
  });
  const stop = netController.on((event) => session.handle(event));
  return {
    connectAndJoin: (addr, ownAlias, arena) => {
      alias = ownAlias;
      return netController.connectAndJoin(addr, ownAlias, arena);
    },
    state: () => netController.state,
    chatLines: () => lines.map((line) => ({ ...line })),
    roster: () => (roster ? JSON.parse(JSON.stringify(roster)) : null),
    disconnect: async () => {
      await netController.disconnect();
      stop();
    },
  };
}
