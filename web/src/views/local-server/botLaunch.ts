// Adding and removing bots on either engine: separate bot processes of the back end, or the
// in-app window host. A failed process spawn is shown as it is; nothing falls back to the
// other engine by itself.
import { errorText } from "../../lib/errorText";
import type { LaunchRequest } from "../../bots/botHost";
import { osBotsSpawnArgs, osBotsSpawnFailure, usesOsBots, windowHostLaunch, type BotSettings, type OsBotsSpawnArgs } from "./localServerRules";

export interface BotEngines {
  osBotsAvailable: boolean;
  spawnOsBots(args: OsBotsSpawnArgs): Promise<unknown>;
  stopOsBots(): Promise<unknown>;
  osBotsRunning(): boolean;
  setOsBotsRunning(running: boolean): void;
  launchInHost(request: LaunchRequest): Promise<void>;
  stopHost(): Promise<void>;
  setSpawnError(text: string | null): void;
}

export async function addBots(engines: BotEngines, settings: BotSettings, addr: string, serverPath: string): Promise<void> {
  engines.setSpawnError(null);
  if (usesOsBots(engines.osBotsAvailable, settings.osBots)) {
    try {
      await engines.spawnOsBots(osBotsSpawnArgs(settings, addr, serverPath));
      engines.setOsBotsRunning(true);
    } catch (err) {
      engines.setSpawnError(osBotsSpawnFailure(errorText(err)));
    }
    return;
  }
  try {
    await engines.launchInHost(windowHostLaunch(settings, addr, serverPath));
  } catch (err) {
    engines.setSpawnError(errorText(err));
  }
}

export async function removeBots(engines: BotEngines): Promise<void> {
  if (engines.osBotsRunning()) {
    try {
      await engines.stopOsBots();
    } catch (err) {
      console.error("[BotSwarm] os_bots_stop failed:", errorText(err));
    }
    engines.setOsBotsRunning(false);
  }
  await engines.stopHost();
}
