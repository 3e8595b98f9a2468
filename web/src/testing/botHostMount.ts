// A bot's protocol client over the UDP bridge and the main window's handle on the bot-host
// window, for the browser checks against the stand-in zone.
import { remoteBotHost } from "../bots/windowBotHost";
import type { BotHostState, LaunchRequest } from "../bots/botHost";
import { BrowserClient, NATIVE_UDP_PROXY } from "../net/browserClient";
import { emit, listen } from "../ipc/transport";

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
