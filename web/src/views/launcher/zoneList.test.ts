import { describe, expect, it } from "vitest";
import {
  applyPings,
  applyPopulations,
  directoryEntries,
  localEntry,
  pingColour,
  pingText,
  playersText,
  recentEntries,
  shownZones,
  zoneListEntries,
  type LauncherZone,
} from "./zoneList";

const config = {
  zone_config: "Twin.CFG",
  game_type: "CTF",
  zone_name: "",
  zone_description: "",
  bind_ip: "0.0.0.0",
  bind_port: "1337",
  max_players: "x",
};

function zone(name: string, address: string, extra: Partial<LauncherZone> = {}): LauncherZone {
  return { name, cfgFile: "", description: "", players: 0, maxPlayers: 0, ping: null, address, serverPath: "", running: true, ...extra };
}

describe("zone list", () => {
  it("builds the local entry from the server configuration", () => {
    expect(localEntry("/srv", config, true, { players: -1, ping: -1 })).toEqual({
      name: "Twin",
      cfgFile: "/srv/assets/Twin.CFG",
      description: "Local server",
      players: 0,
      maxPlayers: 0,
      ping: null,
      address: "127.0.0.1:1337",
      serverPath: "/srv",
      running: true,
    });
    expect(localEntry("/srv", { ...config, bind_ip: "10.0.0.2", max_players: "16" }, false, { players: 3, ping: 4 })).toMatchObject({
      address: "10.0.0.2:1337",
      maxPlayers: 16,
      players: 3,
      ping: 4,
    });
  });

  it("carries ping, alive and players over by address; the fallback keeps active rows only", () => {
    const previous = [zone("Old", "1.2.3.4:5000", { ping: 40, alive: false, players: 9 })];
    const next = directoryEntries(
      [
        { name: "Renamed", description: "d", player_count: 2, ip: "1.2.3.4", port: 5000 },
        { name: "New", description: "", player_count: 5, ip: "1.2.3.4", port: 5001 },
      ],
      previous,
    );
    expect(next[0]).toMatchObject({ name: "Renamed", ping: 40, alive: false, players: 9, running: true });
    expect(next[1]).toMatchObject({ ping: null, players: 5 });
    expect(next[1].alive).toBeUndefined();
    expect(
      zoneListEntries([
        { name: "A", ip: "1.1.1.1", port: 1, active: true, description: "x" },
        { name: "B", ip: "1.1.1.1", port: 2, active: false, description: "" },
      ]).map((z) => z.address),
    ).toEqual(["1.1.1.1:1"]);
  });

  it("merges pings and populations by exact ip and port", () => {
    const list = [zone("A", "1.1.1.1:10", { ping: 80 }), zone("B", "1.1.1.1:11"), zone("C", "2.2.2.2:10", { players: 4 })];
    const pinged = applyPings(list, [
      ["1.1.1.1", 10, 20, true],
      ["1.1.1.1", 11, 30, true],
      ["2.2.2.2", 10, -1, false],
    ]);
    expect(pinged.map((z) => [z.ping, z.alive])).toEqual([[80, true], [30, true], [null, undefined]]);
    const counted = applyPopulations(pinged, [
      ["1.1.1.1", 10, 7, 15],
      ["2.2.2.2", 10, -1, -1],
      ["2.2.2.2", 100, 50, 1],
    ]);
    expect(counted.map((z) => [z.players, z.ping, z.alive])).toEqual([[7, 15, true], [0, 30, true], [4, null, undefined]]);
  });

  it("hides the local entry while the directory lists a loopback zone; sorts and searches", () => {
    const local = [zone("Zeta local", "127.0.0.1:1337", { cfgFile: "/srv/assets/z.cfg" })];
    const online = [zone("beta", "1.1.1.1:1"), zone("Älpha", "127.0.0.1:1337", { description: "Home server" })];
    expect(shownZones(local, online, true, "list", "").map((z) => z.name)).toEqual(["Älpha", "beta"]);
    expect(shownZones(local, online, false, "list", "").map((z) => z.name)).toEqual(["Zeta local"]);
    const remote = [zone("beta", "1.1.1.1:1"), zone("alpha", "2.2.2.2:1")];
    expect(shownZones(local, remote, true, "list", "").map((z) => z.name)).toEqual(["Zeta local", "alpha", "beta"]);
    expect(shownZones(local, remote, true, "gallery", "").map((z) => z.name)).toEqual(["alpha", "beta", "Zeta local"]);
    expect(shownZones(local, online, true, "list", "HOME").map((z) => z.name)).toEqual(["Älpha"]);
  });

  it("lists recent zone configs as offline entries after the local one, also while the local one is hidden", () => {
    const local = [zone("Zeta local", "127.0.0.1:1337", { cfgFile: "/srv/assets/z.cfg" })];
    const offline = recentEntries(["/zones/Desert.CFG", "/srv/assets/z.cfg", "C:\\zones\\ice.cfg"], local);
    expect(offline.map((z) => [z.name, z.cfgFile, z.address, z.description])).toEqual([
      ["Desert", "/zones/Desert.CFG", "", "Local zone config"],
      ["ice", "C:\\zones\\ice.cfg", "", "Local zone config"],
    ]);
    const loopback = [zone("Älpha", "127.0.0.1:1337")];
    expect(shownZones(local, loopback, true, "list", "", offline).map((z) => z.name)).toEqual(["Desert", "ice", "Älpha"]);
    expect(shownZones(local, loopback, false, "list", "", offline).map((z) => z.name)).toEqual(["Zeta local", "Desert", "ice"]);
  });

  it.each<[number | null, string, string | undefined]>([
    [null, "—", undefined],
    [44, "40 ms", "#34d399"],
    [96, "100 ms", "#fbbf24"],
    [999, "1000 ms", "#fb923c"],
    [1000, "1000 ms", "#f87171"],
  ])("ping %s", (ping, text, colour) => {
    expect(pingText(ping)).toBe(text);
    expect(pingColour(ping)).toBe(colour);
  });

  it("shows off for a dead zone and never a negative count", () => {
    expect(playersText(zone("a", "x:1", { alive: false, players: 3 }))).toBe("off");
    expect(playersText(zone("a", "x:1", { players: -1 }))).toBe("0");
  });
});
