// The game client's events as the back end sends them ("net-events" batches and net_poll
// answers): one JSON object per event, tagged by "type", fields under snake_case keys.
// Only the variants and fields the front end reads are typed here; anything else passes
// through as UnknownClientEvent.

export interface FlagRecord {
  flag_id: number;
  carrier_id: number;
  pos_x: number;
  pos_y: number;
  team_id: number;
}

export interface ScoreChartEntry {
  alias: string;
  squad: string;
  kills: number;
  deaths: number;
  [stat: string]: number | string;
}

export type ClientEvent =
  | { type: "Connected" }
  | { type: "Disconnected"; reason: string }
  | { type: "LoginResult"; success: boolean; message: string }
  | { type: "AssetReady"; assets: string[] }
  | { type: "AssetOptionalUpdates"; files: string[] }
  | { type: "ArenaJoining"; arena: string }
  | { type: "ArenaEntered" }
  | { type: "ArenaList"; arenas: { arena_name: string; player_count: number }[] }
  | { type: "ArenaMessage"; colour: number; timer: number; message: string }
  | { type: "Chat"; chat_type: number; bong: number; from: string; message: string }
  | {
      type: "PlayerEnter";
      player_id: number;
      alias: string;
      team_name: string;
      squad_name: string;
      vehicle_type_id: number;
      team_id: number;
    }
  | { type: "PlayerLeave"; player_id: number }
  | { type: "ChangeTeam"; player_id: number; team_id: number; team_name: string }
  | { type: "SetBounty"; player_id: number; bounty: number }
  | {
      type: "VehicleDeath";
      kill_type: number;
      player_id: number;
      vehicle_id: number;
      killer_id: number;
      points: number;
      personal_points: number;
      personal_exp: number;
      personal_cash: number;
      pos_x: number;
      pos_y: number;
      pos_z: number;
      yaw: number;
    }
  | { type: "FlagUpdate"; flags: FlagRecord[]; disable_all: boolean }
  | { type: "SetCrowns"; crown: boolean; player_ids: number[] }
  | { type: "GameReset" }
  | { type: "PingUpdate"; ping_ms: number }
  | { type: "Skills"; experience: number; experience_remaining: number; skill_ids: number[] }
  | { type: "ScoreChart"; chart_type: number; columns: string; entries: ScoreChartEntry[] }
  | { type: "DisplayChart"; title: string; columns: string; rows: string[] }
  | { type: "PlayerState"; cash: number; experience: number; experience_remaining: number; inventory: [number, number][] }
  | { type: "PlayerSpectate"; spectator_id: number; player_id: number };

export type UnknownClientEvent = { type: string; [key: string]: unknown };

/** Any event that reaches the controller's listeners. */
export type NetEvent = ClientEvent | UnknownClientEvent;
