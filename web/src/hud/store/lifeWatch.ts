// The player's lives as the zone server shows them: the own vehicle's death ends a life, and the
// first warp after it (the server placing the player at a spawn) starts the next.
export interface LifeEvent {
  type: string;
  player_id?: number;
}

export class LifeWatch {
  private dead = false;
  constructor(private on: { died(): void; respawned(): void }) {}

  event(e: LifeEvent, ownId: number | null): void {
    if (e.type === "VehicleDeath" && ownId !== null && e.player_id === ownId) {
      this.dead = true;
      this.on.died();
    } else if ((e.type === "PlayerWarp" || e.type === "PlayerWarpEx") && this.dead) {
      this.dead = false;
      this.on.respawned();
    }
  }
}
