import { describe, expect, it } from "vitest";
import { copyZoneFor, loadZoneShared } from "./botZoneCopy";
import { observedDoors, observedHides, observedPortals, observedSwitches, type PortalContext } from "./zoneObjectView";
import { LioType } from "../formats/lio";
import { FIXTURE_SERVER_XML, fixtureZoneFiles } from "./testing/zoneFixture";

const shared = () => loadZoneShared(fixtureZoneFiles({ objects: true }), FIXTURE_SERVER_XML);

describe("portals a bot may use", () => {
  it("lead to the centroid of their group's usable fields; other teams' portals and portals without a destination are left out", () => {
    const ctx: PortalContext = { team: 1, classId: 0, knownPlayers: 3 };
    const portals = observedPortals(shared().objects, ctx, new Map());
    expect(portals.map((p) => [p.id, p.destination, p.destinations.length])).toEqual([
      [400, { x: 650, y: 400 }, 2],
      [403, { x: 360, y: 400 }, 1],
    ]);
    expect(observedPortals(shared().objects, { ...ctx, team: 3 }, new Map()).map((p) => p.id)).toEqual([400, 401, 403]);
  });

  it("follow a configured lift route instead of their own group", () => {
    const portals = observedPortals(shared().objects, { team: 1, classId: 0, knownPlayers: 0, liftRoutes: new Map([[403, 5]]) }, new Map());
    expect(portals.find((p) => p.id === 403)?.destination).toEqual({ x: 650, y: 400 });
  });
});

describe("switches and doors a bot sees", () => {
  it("lists a door that no switch names under the switch of its link chain's root, with the doors' tile boxes", () => {
    const s = shared();
    const copy = copyZoneFor(s, s.startVehicle, () => {});
    expect(observedSwitches(copy, 1, 0)).toEqual([{ id: 200, x: 300, y: 200, halfWidth: 8, halfHeight: 8, doorIds: [100, 101], canOperate: true }]);
    expect(observedDoors(copy)).toEqual([
      { id: 100, x: 400, y: 192, open: false, tileX: 25, tileY: 12, tileWidth: 1, tileHeight: 2 },
      { id: 101, x: 432, y: 192, open: false, tileX: 27, tileY: 12, tileWidth: 1, tileHeight: 2 },
    ]);
  });
});

describe("hides a bot sees", () => {
  it("are the object file's hides, by their placed position; a zone without any shows none", () => {
    const objects = shared().objects;
    expect(observedHides(objects)).toEqual([]);
    const hide = { ...objects[0], id: 900, kind: LioType.Hide, x: 520, y: 710 };
    expect(observedHides([...objects, hide])).toEqual([{ x: 520, y: 710 }]);
  });
});
