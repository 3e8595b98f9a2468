// The full-map overlay's live actors and its "T" jump between the teams' positions.

export interface MapActor {
  x: number;
  y: number;
  teamId: number;
  alive: boolean;
}

export interface TeamCentre {
  teamId: number;
  x: number;
  y: number;
}

export const TEAM_JUMP_MIN_ZOOM = 4;

/** The centre of each server team's living actors, by team id. */
export function teamCentres(actors: readonly MapActor[]): TeamCentre[] {
  const sums = new Map<number, { x: number; y: number; n: number }>();
  for (const a of actors) {
    if (!a.alive) continue;
    const s = sums.get(a.teamId) ?? { x: 0, y: 0, n: 0 };
    s.x += a.x;
    s.y += a.y;
    s.n++;
    sums.set(a.teamId, s);
  }
  return [...sums.entries()].sort(([a], [b]) => a - b).map(([teamId, s]) => ({ teamId, x: s.x / s.n, y: s.y / s.n }));
}

/** The next team after the one jumped to last (the first when none, or when it is gone). */
export function nextTeamJump(centres: readonly TeamCentre[], lastTeamId: number | null): TeamCentre | null {
  if (centres.length === 0) return null;
  const i = lastTeamId === null ? -1 : centres.findIndex((c) => c.teamId === lastTeamId);
  return centres[(i + 1) % centres.length];
}

/** The view (zoom at least 4) that centres a world point in a frame showing a level of `tiles`. */
export function viewCentredOn(point: { x: number; y: number }, zoom: number, frame: { width: number; height: number }, tiles: { width: number; height: number }) {
  const z = Math.max(TEAM_JUMP_MIN_ZOOM, zoom);
  const px = (point.x / (tiles.width * 16)) * frame.width * z;
  const py = (point.y / (tiles.height * 16)) * frame.height * z;
  return { zoom: z, x: frame.width / 2 - px, y: frame.height / 2 - py };
}

/** A world point's place on the picture, in picture pixels (before the view's zoom). */
export const pictureSpot = (x: number, y: number, box: { width: number; height: number }, tiles: { width: number; height: number }) => ({
  x: (x / (tiles.width * 16)) * box.width,
  y: (y / (tiles.height * 16)) * box.height,
});
