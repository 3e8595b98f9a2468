import { describe, expect, it } from "vitest";
import { drawRadar, drawRadarMarker, radarMarkers, type MarkerContext, type RadarActor } from "./radarDraw";

function recorder() {
  const ops: string[] = [];
  const ctx: MarkerContext & { ops: string[] } = {
    ops,
    fillStyle: "",
    beginPath: () => ops.push("begin"),
    moveTo: (x, y) => ops.push(`M${x.toFixed(1)},${y.toFixed(1)}`),
    lineTo: (x, y) => ops.push(`L${x.toFixed(1)},${y.toFixed(1)}`),
    arc: (x, y, r) => ops.push(`arc${x},${y},${r}`),
    closePath: () => ops.push("close"),
    fill: () => ops.push(`fill ${String(ctx.fillStyle)}`),
  };
  return ctx;
}

describe("radar markers", () => {
  const at = (friend: boolean, vehicle: Record<string, unknown> = {}, name?: string): RadarActor => ({ x: 10, y: 20, friend, vehicle, name });

  it.each([
    ["friend, no colours anywhere", at(true), 0, "#22c55e"],
    ["enemy, no colours anywhere", at(false), 0, "#ef4444"],
    ["the zone's colour when the vehicle has none", at(false), 0x123456, "#123456"],
    ["the vehicle's own colour for the viewer's side", at(true, { friendlyRadarColor: 0xff00ff, enemyRadarColor: 0x00ffff }), 0x123456, "#ff00ff"],
    ["the enemy colour for the other side", at(false, { friendlyRadarColor: 0xff00ff, enemyRadarColor: 0x00ffff }), 0, "#00ffff"],
    ["colour −2 hides", at(false, { enemyRadarColor: -2 }), 0, null],
    ["display switch 0 hides", at(true, { displayOnFriendlyRadar: 0 }), 0, null],
    ["the other side's switch does not hide", at(true, { displayOnEnemyRadar: 0 }), 0, "#22c55e"],
  ])("%s", (_n, actor, zoneColour, want) => {
    const m = radarMarkers([actor], { size: 3, zoneColour });
    expect(m.length ? m[0].colour : null).toBe(want);
  });

  it("a highlighted player is 1.8× larger in its own colour and shape, even when its vehicle hides it by colour", () => {
    const hl = new Map([["ace", { colour: "#ffffff", shape: "star" }]]);
    const m = radarMarkers([at(false, { enemyRadarColor: -2 }, "Ace"), at(false, {}, "Bob")], { size: 3, highlights: hl, shape: "square" });
    expect(m).toEqual([
      { x: 10, y: 20, colour: "#ffffff", shape: "star", size: expect.closeTo(5.4) },
      { x: 10, y: 20, colour: "#ef4444", shape: "square", size: 3 },
    ]);
  });
});

describe("drawing markers", () => {
  it("a dot is an arc, a shape is a closed outline around the centre", () => {
    const c = recorder();
    drawRadarMarker(c, 50, 60, { colour: "#22c55e", shape: "dot", size: 2 });
    expect(c.ops).toEqual(["begin", "arc50,60,2", "fill #22c55e"]);
    const d = recorder();
    drawRadarMarker(d, 50, 60, { colour: "#ef4444", shape: "square", size: 2 });
    expect(d.ops).toEqual(["begin", "M48.0,58.0", "L52.0,58.0", "L52.0,62.0", "L48.0,62.0", "close", "fill #ef4444"]);
    const s = recorder();
    drawRadarMarker(s, 0, 0, { colour: "#fff", shape: "star", size: 1 });
    expect(s.ops.filter((o) => o.startsWith("M") || o.startsWith("L"))).toHaveLength(10);
  });

  it("skips markers off the panel and draws highlighted ones last", () => {
    const c = recorder();
    const drawn = drawRadar(
      c,
      [
        { x: 5, y: 5, colour: "#big", shape: "dot", size: 5.4 },
        { x: 6, y: 6, colour: "#small", shape: "dot", size: 3 },
        { x: 500, y: 5, colour: "#far", shape: "dot", size: 3 },
      ],
      (x, y) => ({ x: x * 10, y: y * 10 }),
      { width: 200, height: 200 },
    );
    expect(drawn).toBe(2);
    expect(c.ops.filter((o) => o.startsWith("fill"))).toEqual(["fill #small", "fill #big"]);
  });
});
