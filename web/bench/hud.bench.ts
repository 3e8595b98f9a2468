// HUD cost per frame with 60 players: the overlay's per-refresh work (tickers, kill feed with its
// fades, the full map's team centres), the classic screen's layout work (radar grid text, gauges,
// list order), the classic canvas's paint work and one React render of the HUD overlay with a full feed.
// Run: cd web && npx vitest bench --run bench/hud.bench.ts
import { createElement } from "react";
import { createRoot } from "react-dom/client";
import { act } from "react";
import { bench, describe } from "vitest";
import { HudOverlay } from "../src/hud/HudOverlay";
import { teamCentres } from "../src/hud/fullMap";
import { tickerLines } from "../src/hud/hudPanelRules";
import { killFeedLook, killFeedText, visibleFeed, type FeedEntry } from "../src/hud/killFeed";
import { legacyGaugeFrame, legacyScreen, radarGridText, readLegacySizes } from "../src/hud/legacy/legacyLayout";
import { ammoClipLayout } from "../src/hud/ammoClip";
import { DamageRecords } from "../src/stores/damageRecords";
import { drawLegacyScreen, type LegacyFrame } from "../src/hud/legacy/legacyDraw";
import { notepadPlayerRows } from "../src/hud/legacy/legacyNotepad";
import { readLegacySkin } from "../src/hud/legacy/legacySkin";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const PLAYERS = 60;
const players = Array.from({ length: PLAYERS }, (_, i) => ({ name: `Player${i}`, x: (i * 977) % 8000, y: (i * 613) % 6000, teamId: i % 4, alive: i % 7 !== 0, hp: 50 + (i % 50) }));
const feed: FeedEntry[] = Array.from({ length: 40 }, (_, i) => ({ timestamp: 1000 + i * 120, victim: `Player${i}`, killer: `Player${(i + 7) % PLAYERS}`, killerTeam: i % 2 ? "player" : "enemy", isSelfKill: i % 9 === 0, victimBounty: i * 3 }));
const now = 1000 + 40 * 120;
const sizes = readLegacySizes(undefined);

describe("HUD per frame, 60 players", () => {
  bench("modern overlay rules", () => {
    tickerLines([{ position: 0, text: "CTF" }], { teamNames: ["A", "B"], teamKills: [3, 4], kills: 5, deaths: 2 });
    for (const e of visibleFeed(feed, now)) {
      killFeedLook(e, now);
      killFeedText(e);
    }
    teamCentres(players);
    ammoClipLayout(25, 12);
  });

  bench("classic screen layout and radar texts", () => {
    legacyScreen(1280, 800, sizes, 40);
    for (const p of players) radarGridText(p.x, p.y);
    legacyGaugeFrame(0.63, 10);
    [...players].sort((a, b) => a.name.localeCompare(b.name));
  });

  // The classic canvas's per-frame paint work on a context that only records the calls (the page's
  // own rasterising is not measured here): 60 players, 2000 chat lines, 30 inventory rows.
  const calls = { n: 0 };
  const recording = new Proxy({ canvas: { width: 1280, height: 800 } } as Record<string | symbol, unknown>, {
    get: (t, k) => (k in t ? t[k] : () => void calls.n++),
    set: (t, k, v) => ((t[k] = v), true),
  }) as unknown as CanvasRenderingContext2D;
  const skin = readLegacySkin("");
  const messages = Array.from({ length: 2000 }, (_, i) => ({ message: `Player${i % PLAYERS}> line ${i}`, type: i % 5 ? "public" : "kill" }));
  const notepadPlayers = players.map((p, i) => ({ name: p.name, team: p.teamId, bounty: i % 3 ? 0 : i, entry: i }));
  bench("classic screen canvas paint", () => {
    const frame: LegacyFrame = {
      screen: legacyScreen(1280, 800, sizes, 44), sizes, skin, art: null, now: performance.now(), clock: new Date(),
      gauges: { energy: 40, maxEnergy: 100, hp: 70, maxHp: 100, unit: 12, maxUnit: 25 },
      radar: { minimap: null, mapW: 8000, mapH: 6000, zoom: 3.8, centre: { x: 4000, y: 3000 }, actors: players.map((p, i) => ({ x: p.x, y: p.y, name: p.name, kind: i === 0 ? "self" : p.teamId === 0 ? "friend" : "enemy" })) },
      messages, scrollBack: 0, hiddenChannels: new Set(),
      players: notepadPlayerRows(notepadPlayers, 0, true), playerCount: `Players: ${PLAYERS}`, selectedPlayer: "Player3",
      inventory: Array.from({ length: 30 }, (_, i) => ({ name: `Item ${i}`, quantity: i })), selectedInventory: 2, weight: "80.0 kg (80%) max=100.0",
    };
    drawLegacyScreen(recording, frame);
  });

  const host = document.createElement("div");
  document.body.appendChild(host);
  const root = createRoot(host);
  const props = {
    hud: () => ({ fps: 60, zoom: 1, kills: 3, deaths: 1, cash: 500, bounty: 20, weightCarried: 80, weightMax: 100, weightStop: 150 }) as never,
    status: () => ({ ping: 40, portalTimerRemaining: 2500 }) as never,
    feed: () => feed.map((e) => ({ ...e, timestamp: performance.now() - 100 })),
    tickers: () => [0, 1, 2, 3, 4].map((position) => ({ position, text: `ticker ${position}` })),
    offlineScore: () => null,
    ownName: () => "Me",
    records: new DamageRecords(),
    showKillFeed: true,
    onMenu: () => {},
  };
  act(() => root.render(createElement(HudOverlay, props)));
  // One refresh of the mounted overlay (it refreshes every 100 ms, not every frame).
  bench("HUD overlay DOM refresh", () => {
    act(() => root.render(createElement(HudOverlay, { ...props })));
  });
});
