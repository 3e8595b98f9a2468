// A "*" line: split on ";", moderator chat, the echo, the send to the zone and the local handling;
// and ":name:*command" lines aimed at one player.
import { botName, type ModEnv } from "./modEnv";
import { createModState, runLocalCommand, type ModState } from "./modCommands";
import { runTargetedCommand } from "./targetedCommands";

export const MOD_CHAT_COLOUR = "#e8e0ff";

/** Commands whose effect the zone server owns: while connected they are only sent. */
const SERVER_OWNED = new Set([
  "cash", "bounty", "exp", "experience", "prize", "lock", "arenalock", "scramble", "timer", "ticker", "team",
]);

export function createModeratorHandler(env: ModEnv, state: ModState = createModState()) {
  const say = (text: string) => env.say(text);

  function runStarLine(line: string): void {
    const trimmed = line.replace(/\s+$/, "");
    // Moderator chat is told apart before the split, so "* gg; kick bob" stays chat.
    const chat = /^\*\s+(\S.*)$/s.exec(trimmed);
    if (chat) {
      env.say(`[ModChat] [${env.alias()}]> ${chat[1]}`, "arena", MOD_CHAT_COLOUR);
      if (env.connected()) env.sendChat(trimmed, 0, "");
      return;
    }
    const parts = trimmed.split(";").map((p) => p.trim().replace(/^\*/, "").trim()).filter(Boolean);
    if (parts.length > 1) {
      for (const p of parts) runStarLine(`*${p}`);
      return;
    }
    const command = trimmed.slice(1).trim();
    if (!command) return;
    env.say(`${env.alias()}> *${command}`, "feedback");
    if (state.watchMod) env.say(`[watchmod] *${command}`, "arena");
    const connected = env.connected();
    if (connected) env.sendChat(`*${command}`, 0, "");
    const space = command.search(/\s/);
    const name = (space < 0 ? command : command.slice(0, space)).toLowerCase();
    const args = space < 0 ? "" : command.slice(space + 1).trim();
    if (connected && SERVER_OWNED.has(name)) return;
    if (connected && name === "kill" && !isLocalKill(args)) return;
    const out = runLocalCommand(name, args, env, state);
    if (out === null) {
      if (!connected) say(`Unknown mod command: *${name}`);
      return;
    }
    if (Array.isArray(out)) out.forEach(say);
    else
      out.then(
        (lines) => lines.forEach(say),
        (err) => say(`*${name} failed: ${err instanceof Error ? err.message : String(err)}`),
      );
  }

  /** A kill of oneself or of a local bot runs here; any other name is the server's. */
  const isLocalKill = (args: string) => {
    const target = args.trim().toLowerCase();
    if (target === env.alias().toLowerCase()) return true;
    const g = env.game();
    if (!g) return false;
    for (let i = 0; i < g.getDummyCount(); i++) if (botName(g.getDummyInfo(i)?.name ?? "") === target) return true;
    return false;
  };

  return {
    state,
    /** Runs a moderator line; `target` for ":name:*command". Always handled here. */
    handle(line: string, target?: string): true {
      if (target !== undefined) {
        for (const text of runTargetedCommand(target, line, env, state)) say(text);
        return true;
      }
      runStarLine(line);
      return true;
    },
  };
}
