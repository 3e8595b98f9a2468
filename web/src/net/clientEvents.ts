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
  | { type: "BallState"; ball_id: number; pos_x: number; pos_y: number; pos_z: number; carrier_player_id: number }
  | { type: "GameReset" }
  | { type: "PingUpdate"; ping_ms: number }
  | { type: "Skills"; experience: number; experience_remaining: number; skill_ids: number[] }
  | { type: "ScoreChart"; chart_type: number; columns: string; entries: ScoreChartEntry[] }
  | { type: "DisplayChart"; title: string; columns: string; rows: string[] }
  | { type: "PlayerState"; cash: number; experience: number; experience_remaining: number; inventory: [number, number][] }
  | { type: "PlayerSpectate"; spectator_id: number; player_id: number }
  | {
      type: "PlayerUpdate";
      player_id: number;
      vehicle_id: number;
      position_x: number;
      position_y: number;
      position_z: number;
      velocity_x: number;
      velocity_y: number;
      velocity_z: number;
      direction: number;
      health: number;
      yaw: number;
      item_id: number;
      tick_update: number;
      cloaked: boolean;
    }
  | {
      type: "PlayerTeamUpdate";
      player_id: number;
      vehicle_id: number;
      energy: number;
      item_id: number;
      tick_update: number;
      health: number;
      position_x: number;
      position_y: number;
      position_z: number;
      velocity_x: number;
      velocity_y: number;
      velocity_z: number;
      direction: number;
      yaw: number;
      active_equip: number[];
    }
  | { type: "VehiclesUpdate"; vehicles: VehicleRecord[] }
  | { type: "ItemsUpdate"; items: { pos_x: number; pos_y: number; drop_id: number; item_id: number; quantity: number }[] }
  | { type: "ItemDrop"; drop_id: number; quantity: number }
  | { type: "Projectile"; projectile_id: number; player_id: number; position_x: number; position_y: number; position_z: number; yaw: number }
  | { type: "VehicleState"; flags: number; energy: number }
  | { type: "LioUpdate"; updates: { open: boolean; switch_id: number }[] }
  | { type: "MultiItem"; multi_item_id: number; item_count: number }
  | {
      type: "PlayerWarp";
      warp_flags: number;
      invuln_time: number;
      top_x: number;
      top_y: number;
      bottom_x: number;
      bottom_y: number;
      energy: number;
    }
  | { type: "PlayerWarpEx"; warp_flags: number; invuln_time: number; position_x: number; position_y: number; warp_radius: number; energy: number; yaw: number }
  | { type: "BannerInfo"; player_id: number; banner_data: number[] }
  | { type: "ShopFinished"; success: boolean }
  | { type: "ReliableGapSkipped"; stream: number; dropped: number }
  | { type: "VehicleDestroy"; vehicle_id: number }
  | { type: "ItemUsed"; user_player: number; target_vehicle: number; item_id: number; pos_x: number; pos_y: number; yaw: number }
  | { type: "BannerData"; player_id: number; banner_data: number[] }
  | { type: "BindVehicle"; vehicle_id: number; vehicle2_id: number; inhabitant_id: number; is_spectator_vehicle: boolean }
  | { type: "DownloadProgress"; current_file: string; files_done: number; files_total: number; files: string[] };

/** A vehicle record of VehiclesUpdate, tagged by "vehicle_type". */
export interface VehicleRecord {
  vehicle_type: "Car" | "Dependent" | "Spectator" | "Computer";
  vehicle_id: number;
  type_id: number;
  owner_id: number;
  pos_x?: number;
  pos_y?: number;
  yaw?: number;
  health?: number;
  team_id?: number;
}

export type UnknownClientEvent = { type: string; [key: string]: unknown };

/** Any event that reaches the controller's listeners. */
export type NetEvent = ClientEvent | UnknownClientEvent;
