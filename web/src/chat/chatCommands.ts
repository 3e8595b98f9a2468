// The chat command lists offered for completion and printed by "?help", and the completion
// rules of the chat input.

export interface ChatCommand {
  trigger: string;
  args?: string;
  desc: string;
}

type Row = [trigger: string, desc: string, args?: string];

function rows(list: Row[]): ChatCommand[] {
  return list.map(([trigger, desc, args]) => (args === undefined ? { trigger, desc } : { trigger, args, desc }));
}

export const MODERATOR_COMMANDS: readonly ChatCommand[] = rows([
  ["*warp", "Teleport to location", "<A1|x,y|group:N>"],
  ["*summon", "Summon player to you", "<name>"],
  ["*kill", "Kill player"],
  ["*heal", "Heal player"],
  ["*prize", "Give item", "<item>"],
  ["*cash", "Give cash", "<amount>"],
  ["*bounty", "Set bounty value", "<0-30000>"],
  ["*exp", "Give experience", "<amount>"],
  ["*finditem", "Find item by name", "<name>"],
  ["*findvehicle", "Find vehicle by name", "<name>"],
  ["*arena", "Arena message", "<message>"],
  ["*zone", "Zone message", "<message>"],
  ["*spec all", "Send everyone to spectator"],
  ["*lock", "Lock arena"],
  ["*scramble", "Scramble teams"],
  ["*timer", "Game timer", "<minutes|off>"],
  ["*ticker", "Set ticker message", "<1-4> <message>"],
  ["*reset", "Reset game"],
  ["*restart", "Restart arena"],
  ["*endgame", "End the game"],
  ["*profile", "Show player profile"],
  ["*wipe all", "Wipe all players"],
  ["*spawndummy", "Add dummy(s), max 20", "[count]"],
  ["*removedummy", "Remove dummies"],
  ["*dummy", "Dummy settings"],
  ["*dummy hp", "Set dummy health", "<hp>"],
  ["*dummy energy", "Set dummy energy", "<energy>"],
  ["*dummy respawn", "Dummy respawn time", "<seconds>"],
  ["*dummy ai", "Set AI behavior", "<stationary|chase|strafe|patrol>"],
  ["*dummy fire", "Dummy firing on/off", "<on|off>"],
  ["*dummy name", "Set dummy name", "<name>"],
  ["*dummy team", "Set dummy team", "<player|enemy>"],
  ["*dummy info", "Dummy information"],
  ["*noammo", "Toggle unlimited ammo"],
  ["*noammo all", "Unlimited ammo for everyone"],
  ["*god", "Toggle invulnerability"],
  ["*allow", "Allow player"],
  ["*block", "Block player from zone", "<time>,<reason>"],
  ["*blocklist", "List blocked players"],
  ["*blockremove", "Remove a block", "<name>"],
  ["*enable", "Enable a feature", "<feature>"],
  ["*disable", "Disable a feature", "<feature>"],
  ["*specquiet", "Silence spectators"],
  ["*silence", "Silence player"],
  ["*shutup", "Silence player"],
  ["*switch", "Switch player's team"],
  ["*teamname", "Rename a team", "<name>"],
  ["*teamprofile", "Team profile"],
  ["*poll", "Start a poll", "<question>"],
  ["*startmatch", "Start a match"],
  ["*startgame", "Start the game"],
  ["*sub", "Substitute a player"],
  ["*watchmod", "Watch moderator commands"],
  ["*addball", "Add a ball"],
  ["*removeball", "Remove a ball"],
  ["*getball", "Get the ball"],
  ["*setscore", "Set the score", "<score>"],
  ["*flags", "Flag status"],
  ["*grant", "Grant rights"],
  ["*info", "Player information"],
  ["*kick", "Kick player"],
  ["*skill", "Give skill", "<skill>"],
  ["*unspec", "Bring out of spectator"],
  ["*arenalock", "Lock arena entry"],
  ["*experience", "Give experience", "<amount>"],
  ["*spec", "Send to spectator"],
  ["*wipe", "Wipe player"],
  ["*move", "Move selected bots to position", "<x> <y>"],
  ["*attack", "Selected bots attack"],
  ["*hold", "Selected bots hold position"],
  ["*follow", "Selected bots follow you"],
  ["*stop", "Selected bots stop"],
  ["*select", "Select bots", "<name|all|none|player|enemy>"],
  ["*role", "Set bot role", "<assault|medic|support>"],
  ["*all", "Broadcast to all player bots", "<command>"],
]);

export const PLAYER_COMMANDS: readonly ChatCommand[] = rows([
  ["?help", "Command list; with question = ask a mod", "[question]"],
  ["?clear", "Clear chat"],
  ["?zoom", "Set camera zoom", "<0.1-0.25>"],
  ["?spawn", "Respawn vehicle"],
  ["?kill", "Destroy own vehicle"],
  ["?ammo", "Refill ammo"],
  ["?speed", "Movement speed", "<0.25-4>"],
  ["?showphysics", "Physics overlay"],
  ["?fade", "Environment fade (dim terrain)", "<0-100>"],
  ["?dynamiczoom", "Dynamic zoom"],
  ["?dynamiclock", "Target lock with zoom"],
  ["?resetui", "Reset panel positions"],
  ["?fullscreen", "Toggle full screen"],
  ["?font", "Toggle font"],
  ["?sort", "Toggle player sort"],
  ["?los", "Combat awareness"],
  ["?score", "Show score"],
  ["?rotatetime", "Camera rotation (ms)", "<0-2000>"],
  ["?lag", "Show lag"],
  ["?alias", "Change alias", "<name>"],
  ["?pos", "Show position"],
  ["?energy", "Show energy"],
  ["?bounty", "Show bounty"],
  ["?cash", "Show cash"],
  ["?exp", "Show experience"],
  ["?find", "Find player", "<name>"],
  ["?spec", "Toggle spectator"],
  ["?spectate", "Toggle spectator"],
  ["?follow", "Follow selected player"],
  ["?lock", "Target lock"],
  ["?drop", "Drop items", "<item:qty>"],
  ["?inv", "Show inventory"],
  ["?buy", "Buy items (#=fill to)", "<item:qty|#N|#max,...>"],
  ["?sell", "Sell items", "<item:qty>"],
  ["?zone", "Show zone"],
  ["?arena", "Arena list"],
  ["?team", "List/join teams (server)", "[name:password]"],
  ["?teaminfo", "Team information"],
  ["?playerchart", "Player chart"],
  ["?online", "Players online"],
  ["?wipeinventory", "Wipe inventory"],
  ["?wipecharacter", "Wipe character"],
  ["?showvision", "Vision overlay"],
  ["?showfog", "Fog overlay", "[on|off|auto]"],
  ["?radarsize", "Minimap size", "<50-500>"],
  ["?timer", "Game timer"],
  ["?info", "Player information"],
  ["?resources", "Inventory weight"],
  ["?quit", "Leave the zone"],
  ["?chat", "Set chat channels", "[list|off]"],
  ["?chatadd", "Join chat channel", "<channel>"],
  ["?chatdrop", "Leave chat channel", "<channel>"],
  ["?chatchart", "Chat channel chart"],
  ["?chatchart", "Chat channel chart"],
  ["?ignorelist", "List ignored players"],
  ["?usage", "Usage time"],
  ["?macros", "Show macros"],
  ["?loadmacro", "Load macro file (.mc0-.mc5)", "<name>"],
  ["?savemacro", "Save macro file", "<name>"],
  ["?macrolist", "List macro files", "[filter]"],
  ["?showvehicle", "Vehicle overlay"],
  ["?hitbox", "Collision debug (toggle layers individually)", "[radii|sweeps|nearmiss|vel|snap]"],
  ["?showterrain", "Terrain overlay"],
  ["?showballtrail", "Ball trail", "<n>"],
  ["?mousemove", "Mouse movement"],
  ["?fakealpha", "Fake transparency"],
  ["?go", "Switch or create arena", "<arena>"],
  ["?squad", "Squad information"],
  ["?squadcreate", "Create squad", "<name>:<password>"],
  ["?squadleave", "Leave squad"],
  ["?squaddissolve", "Dissolve squad"],
  ["?squadkick", "Kick from squad", "<alias>"],
  ["?squadinvite", "Squad invite", "add:<alias>:<squad>"],
  ["?squadlistinvites", "List squad invitations", "<squad|player>"],
  ["?squadiresponse", "Answer squad invitation", "<accept|reject>:<squad>"],
  ["?squadchart", "Squad chart"],
  ["?ignore", "Ignore player", "<name>"],
  ["?accountignore", "Ignore account", "<name>"],
  ["?away", "Away mode", "[message]"],
  ["?alarm", "Alarm"],
  ["?briefing", "Briefing"],
  ["?breakdown", "Score breakdown"],
  ["?crown", "Crown status"],
  ["?commands", "Short command help"],
  ["?flags", "Flag list"],
  ["?hide", "Hide from ?find"],
  ["?ignoresave", "Save ignore list"],
  ["?log", "Chat log file", "[file]"],
  ["?mark", "Mark player", "<name>[,shape][,colour]"],
  ["?marksave", "Save marks"],
  ["?namewidth", "Name width", "<pixels>"],
  ["?savehistory", "Save chat history", "[file]"],
  ["?sounddelay", "Sound delay", "<n>"],
  ["?viewpercent", "View offset", "<0-100>"],
  ["?volume", "Volume", "<0-100>"],
  ["?queue", "Queue position"],
  ["?struct", "Structure list"],
  ["?summon", "Summon", "<name>"],
  ["?zonelist", "Zone list"],
  ["?squadlist", "Squad member list"],
  ["?squadrename", "Rename squad", "<name>"],
  ["?squadtransfer", "Transfer squad", "<alias>"],
  ["?squadpassword", "Squad password", "<password>"],
  ["?score_top100", "Top 100 scores"],
  ["?score_online", "Online scores"],
  ["?score_current", "Current scores"],
  ["?score_previous", "Previous scores"],
  ["?score_session", "Session scores"],
  ["?accountinfo", "Account information"],
  ["?aid", "Aid"],
  ["?email", "Email"],
  ["?banner", "Banner"],
  ["?poll", "Poll"],
  ["?teamkick", "Kick from team", "<alias>"],
  ["?teampassword", "Team password", "<password>"],
  ["?squadstats", "Squad statistics"],
  ["?deletealias", "Delete alias"],
  ["?duelbot", "Duel bot"],
  ["?password", "Change password"],
]);

export const TARGETED_COMMANDS: readonly ChatCommand[] = rows([
  ["*warp", "Warp player"],
  ["*summon", "Summon player"],
  ["*kill", "Kill player"],
  ["*heal", "Heal player"],
  ["*spec", "Send to spectator"],
  ["*unspec", "Bring out of spectator"],
  ["*team", "Set team", "<team>"],
  ["*profile", "Show profile"],
  ["*wipe", "Wipe player"],
  ["*prize", "Give item", "<item>"],
  ["*noammo", "Unlimited ammo"],
  ["*switch", "Switch team"],
  ["*kick", "Kick player"],
  ["*info", "Player information"],
  ["*silence", "Silence player"],
  ["*shutup", "Silence player"],
  ["*grant", "Grant rights"],
  ["*cash", "Give cash", "<amount>"],
  ["*experience", "Give experience", "<amount>"],
  ["*skill", "Give skill", "<skill>"],
  ["*block", "Block player", "<time>,<reason>"],
]);

export const MESSAGE_VARIABLES: readonly ChatCommand[] = rows([
  ["%coord", "Grid square"],
  ["%exact", "Exact position in tiles"],
  ["%facing", "Compass direction faced"],
  ["%heading", "Compass direction moved"],
  ["%selfname", "Your alias"],
  ["%bounty", "Your bounty"],
  ["%energy", "Your energy"],
  ["%health", "Your health"],
  ["%killed", "Last player you killed"],
  ["%killer", "Last player who killed you"],
  ["%date", "Date"],
  ["%time", "Time"],
  ["%squad", "Squad name"],
  ["%flagcount", "Flags held"],
  ["%tickitem", "Selected item"],
  ["%tickname", "Selected player"],
  ["%count[ItemName]", "Quantity of an item"],
  ["%crownexpire", "Seconds until the crown expires"],
  ["%flagger", "Flag carrier"],
  ["%flagdrop", "Flags dropped"],
]);

export const MAX_SUGGESTIONS = 10;

export interface Completion {
  /** Text before the completed trigger (":name:" for targeted commands, else ""). */
  prefix: string;
  suggestions: ChatCommand[];
}

const TARGETED_FORM = /^(:[^:]+:)(\*.*)$/s;

function firstMatches(lists: readonly (readonly ChatCommand[])[], typed: string): ChatCommand[] {
  const lower = typed.toLowerCase();
  const seen = new Set<string>();
  const out: ChatCommand[] = [];
  for (const list of lists) {
    for (const cmd of list) {
      if (out.length >= MAX_SUGGESTIONS) return out;
      if (seen.has(cmd.trigger) || !cmd.trigger.toLowerCase().startsWith(lower)) continue;
      seen.add(cmd.trigger);
      out.push(cmd);
    }
  }
  return out;
}

/** Suggestions for the text typed so far; empty when the text is no command form. */
export function completionsFor(text: string): Completion {
  const targeted = TARGETED_FORM.exec(text);
  if (targeted) return { prefix: targeted[1], suggestions: firstMatches([TARGETED_COMMANDS], targeted[2]) };
  if (/^[*?%]/.test(text)) {
    return { prefix: "", suggestions: firstMatches([MODERATOR_COMMANDS, PLAYER_COMMANDS, MESSAGE_VARIABLES], text) };
  }
  return { prefix: "", suggestions: [] };
}

/** The input text after Tab picks suggestion `index`. */
export function applyCompletion(completion: Completion, index: number): string | undefined {
  const pick = completion.suggestions[index];
  return pick ? `${completion.prefix}${pick.trigger} ` : undefined;
}

/** Where Tab or an arrow key leaves a chat input: the list's pick, the history place and the line to show (unchanged when absent). */
export interface InputStep {
  pick: number;
  historyAt: number;
  text?: string;
}

/**
 * Tab fills the picked completion and moves to the next; the arrows move the pick while the
 * list is open, else walk the line history (-1 is the empty new line below the newest).
 */
export function stepChatInput(key: "Tab" | "ArrowUp" | "ArrowDown", completion: Completion, pick: number, history: readonly string[], historyAt: number): InputStep {
  const n = completion.suggestions.length;
  if (key === "Tab") return n ? { pick: (pick + 1) % n, historyAt, text: applyCompletion(completion, pick) } : { pick, historyAt };
  const up = key === "ArrowUp";
  if (n) return { pick: (pick + (up ? n - 1 : 1)) % n, historyAt };
  if (!history.length) return { pick, historyAt };
  const at = up ? (historyAt < 0 ? history.length - 1 : Math.max(0, historyAt - 1)) : historyAt < 0 || historyAt >= history.length - 1 ? -1 : historyAt + 1;
  return { pick, historyAt: at, text: at < 0 ? "" : history[at] };
}
