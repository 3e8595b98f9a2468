// A bot's protocol client over the UDP bridge and the main window's handle on the bot-host
// window, for the browser checks against the stand-in zone.
import { remoteBotHost } from "../bots/windowBotHost";
import type { BotHostState, LaunchRequest } from "../bots/botHost";
import { BrowserClient, NATIVE_UDP_PROXY } from "../net/browserClient";
import { emit, listen } from "../ipc/transport";
import { FIXTURE_SERVER_XML, fixtureZoneFiles } from "../bots/testing/zoneFixture";

const ZONE_FILE_NAMES = ["server.xml", "zone.cfg", "zone.lvl", "zone.itm", "zone.veh", "zone.rpg"];

export interface BotHostTest {
  /** Connects, logs in as `alias`, joins the arena once the asset check is done. */
  connectBot(addr: string, alias: string, bindAddr: string): void;
  botEvents(): string[];
  botState(): number;
  disconnectBot(): void;
  launch(request: LaunchRequest): Promise<void>;
  stop(): Promise<void>;
  hostState(): BotHostState;
  /** Pings the bot-host window; true when it answered ready. */
  ping(): Promise<boolean>;
  /** A small walled zone whose class shoots without ammunition: [file name, bytes] to write into a server folder. */
  zoneFiles(): [string, number[]][];
}

export function mountBotHostTest(): BotHostTest {
  const client = new BrowserClient();
  const seen: string[] = [];
  let alias = "";
  client.on((event) => {
    seen.push(event.type);
    if (event.type === "Connected") client.login(alias);
    if (event.type === "AssetReady") client.joinArena("");
  });
  const remote = remoteBotHost();
  let hostState: BotHostState = remote.snapshot();
  remote.subscribe((s) => void (hostState = s));
  return {
    connectBot(addr, ownAlias, bindAddr) {
      alias = ownAlias;
      client.connect(NATIVE_UDP_PROXY, addr, bindAddr);
    },
    botEvents: () => [...seen],
    botState: () => client.state,
    disconnectBot: () => client.disconnect(),
    launch: (request) => remote.launch(request),
    stop: () => remote.stop(),
    hostState: () => hostState,
    zoneFiles() {
      const files = fixtureZoneFiles({ freeRifle: true });
      const folder = FIXTURE_SERVER_XML.slice(0, FIXTURE_SERVER_XML.lastIndexOf("/") + 1);
      return ZONE_FILE_NAMES.map((name) => [name, Array.from(files.readFile(folder + name) as Uint8Array)]);
    },
    async ping() {
      let answered = false;
      const stop = await listen("bot-host:ready", () => void (answered = true));
      await emit("bot-host:ping");
      for (let i = 0; i < 100 && !answered; i++) await new Promise((ok) => setTimeout(ok, 50));
      stop();
      return answered;
    },
  };
}
