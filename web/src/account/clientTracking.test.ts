// @vitest-environment node
import { describe, expect, it } from "vitest";
import { createClientTracking } from "./clientTracking";
import type { HostedClient } from "./hosted";

function setup(opts: { profileExists: boolean; versionFails?: boolean; insertFails?: boolean }) {
  let now = Date.UTC(2026, 11, 17, 12, 0, 0);
  const requests: { method: string; url: string; body: unknown }[] = [];
  const hosted: HostedClient = {
    config: async () => ({ url: "http://127.0.0.1:9/", publishableKey: "pk" }),
    fetch: async (url, init) => {
      const method = init?.method ?? "GET";
      requests.push({ method, url: url.replace("http://127.0.0.1:9/rest/v1/", ""), body: init?.body ? JSON.parse(String(init.body)) : undefined });
      if (method === "POST" && url.includes("client_sessions")) {
        return opts.insertFails ? new Response("", { status: 500 }) : new Response(JSON.stringify([{ id: 41 }]), { status: 201 });
      }
      if (method === "GET") return new Response(JSON.stringify(opts.profileExists ? [{ id: 9 }] : []), { status: 200 });
      return new Response("[]", { status: 200 });
    },
    now: () => now,
  };
  const timers: { fn: () => void; ms: number; cleared: boolean }[] = [];
  const tracking = createClientTracking({
    hosted,
    appVersion: async () => (opts.versionFails ? Promise.reject(new Error("no shell")) : "2.0.1"),
    buildVersion: "1.9.10",
    platform: () => "",
    setInterval: (fn, ms) => {
      const t = { fn, ms, cleared: false };
      timers.push(t);
      return t;
    },
    clearInterval: (h) => ((h as { cleared: boolean }).cleared = true),
  });
  return { tracking, requests, timers, advance: (ms: number) => (now += ms) };
}

const flush = () => new Promise((r) => setTimeout(r, 0));

describe("play-session tracking", () => {
  it("inserts the session, updates the known profile and patches the duration every 60 s", async () => {
    const { tracking, requests, timers, advance } = setup({ profileExists: true });
    await tracking.startSession("  Hero ", " Alias ");
    expect(requests.slice(0, 3)).toEqual([
      {
        method: "POST", url: "client_sessions",
        body: { account_name: "hero", alias: "Alias", client_version: "2.0.1", platform: "unknown", started_at: "2026-12-17T12:00:00.000Z" },
      },
      { method: "GET", url: "client_profiles?account_name=eq.hero&select=id", body: undefined },
      { method: "PATCH", url: "client_profiles?id=eq.9", body: { last_seen: "2026-12-17T12:00:00.000Z", last_alias: "Alias", last_version: "2.0.1" } },
    ]);
    expect(timers.map((t) => t.ms)).toEqual([60000]);
    advance(61500);
    timers[0].fn();
    await flush();
    expect(requests[3]).toEqual({ method: "PATCH", url: "client_sessions?id=eq.41", body: { duration_seconds: 61, ended_at: "2026-12-17T12:01:01.500Z" } });
    advance(1000);
    await tracking.endSession();
    expect(timers[0].cleared).toBe(true);
    expect(requests[4].body).toEqual({ duration_seconds: 62, ended_at: "2026-12-17T12:01:02.500Z" });
    await tracking.endSession();
    expect(requests).toHaveLength(5);
  });

  it("inserts a new profile with the build version when the shell cannot tell it, and ends the previous session first", async () => {
    const { tracking, requests } = setup({ profileExists: false, versionFails: true });
    await tracking.startSession("A&B", "x");
    expect(requests[1].url).toBe("client_profiles?account_name=eq.a%26b&select=id");
    expect(requests[2]).toMatchObject({
      method: "POST", url: "client_profiles",
      body: { account_name: "a&b", last_alias: "x", last_version: "1.9.10", total_play_seconds: 0 },
    });
    await tracking.startSession("a&b", "y");
    expect(requests[3]).toMatchObject({ method: "PATCH", url: "client_sessions?id=eq.41" });
  });

  it("keeps no session id when the insert returns nothing, so nothing is patched", async () => {
    const { tracking, requests, timers } = setup({ profileExists: true, insertFails: true });
    await tracking.startSession("a", "b");
    timers[0].fn();
    await tracking.endSession();
    await flush();
    expect(requests.filter((r) => r.url.startsWith("client_sessions") && r.method === "PATCH")).toEqual([]);
  });
});
