// The shell over the loopback backend, driven from pages in headless Chromium: events over
// one WebSocket per window, the heartbeat, command rejections, the token, Host and Origin
// checks, and events meant for one window.

import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { invokeInPage, launchBrowser, openWindow, startServer, subscribe } from "./harness.mjs";

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
});

describe("heartbeat", () => {
  test("500 events arrive with the values 1 to 500 after the call resolved", async () => {
    const server = await startServer();
    try {
      const page = await openWindow(browser, server);
      await subscribe(page, server, "main", ["ipc-heartbeat"]);
      const result = await page.evaluate(async (token) => {
        let resolvedAt = -1;
        const arrivals = [];
        window.__socket.onmessage = (e) => {
          const m = JSON.parse(e.data);
          if (m.event === "ipc-heartbeat") arrivals.push({ value: m.payload, afterResolve: resolvedAt >= 0 });
        };
        const r = await fetch("/ipc/start_ipc_heartbeat", {
          method: "POST",
          headers: { "Content-Type": "application/json", "X-Ipc-Token": token, "X-Ipc-Window": "main" },
          body: "{}",
        });
        resolvedAt = arrivals.length;
        const answer = await r.json();
        while (arrivals.length < 500) await new Promise((resolve) => setTimeout(resolve, 20));
        return { answer, status: r.status, resolvedAt, arrivals: arrivals.slice(0, 500) };
      }, server.token);
      assert.equal(result.status, 200);
      assert.equal(result.answer, null);
      assert.equal(result.resolvedAt, 0, "no heartbeat came before the call resolved");
      assert.deepEqual(
        result.arrivals.map((a) => a.value),
        Array.from({ length: 500 }, (_, i) => i + 1),
      );
    } finally {
      await server.stop();
    }
  });

  test("two calls run two series that both start at 1", async () => {
    const server = await startServer();
    try {
      const page = await openWindow(browser, server);
      await subscribe(page, server, "main", ["ipc-heartbeat"]);
      const values = await page.evaluate(async (token) => {
        const call = () =>
          fetch("/ipc/start_ipc_heartbeat", {
            method: "POST",
            headers: { "Content-Type": "application/json", "X-Ipc-Token": token, "X-Ipc-Window": "main" },
            body: "{}",
          });
        await call();
        await call();
        while (window.__received.filter((m) => m.event === "ipc-heartbeat").length < 300)
          await new Promise((resolve) => setTimeout(resolve, 20));
        return window.__received.filter((m) => m.event === "ipc-heartbeat").map((m) => m.payload);
      }, server.token);
      // Each value continues one of the two series.
      const next = [1, 1];
      for (const v of values) {
        const series = next.indexOf(v);
        assert.notEqual(series, -1, `value ${v} continues neither series (expected ${next})`);
        next[series] += 1;
      }
      assert.ok(next[0] > 100 && next[1] > 100, `both series advanced: ${next}`);
    } finally {
      await server.stop();
    }
  });
});

describe("calls", () => {
  let server;
  let page;
  before(async () => {
    server = await startServer();
    page = await openWindow(browser, server);
  });
  after(async () => {
    await page?.close();
    await server?.stop();
  });

  test("a name not in the table is rejected with its name", async () => {
    const r = await invokeInPage(page, server, "NOPE");
    assert.deepEqual(r, { status: 400, error: "Command NOPE not found" });
  });

  test("debug_log with an empty object is rejected with the missing-key text", async () => {
    const r = await invokeInPage(page, server, "debug_log", {});
    assert.deepEqual(r, {
      status: 400,
      error: "invalid args `msg` for command `debug_log`: command debug_log missing required key msg",
    });
    const ok = await invokeInPage(page, server, "debug_log", { msg: "e2e line" });
    assert.deepEqual(ok, { status: 200, value: null });
  });

  test("a call without the token or with a wrong one gets 401", async () => {
    const statuses = await page.evaluate(async () => {
      const post = (headers) =>
        fetch("/ipc/debug_log", {
          method: "POST",
          headers: { "Content-Type": "application/json", "X-Ipc-Window": "main", ...headers },
          body: JSON.stringify({ msg: "must not be written" }),
        }).then((r) => r.status);
      return [await post({}), await post({ "X-Ipc-Token": "0".repeat(64) })];
    });
    assert.deepEqual(statuses, [401, 401]);
  });

  test("the event socket needs the token", async () => {
    const opened = await page.evaluate(
      () =>
        new Promise((resolve) => {
          const ws = new WebSocket(`ws://${location.host}/events?window=main&token=wrong`);
          ws.onopen = () => resolve(true);
          ws.onerror = () => resolve(false);
        }),
    );
    assert.equal(opened, false);
  });

  test("a page of another origin cannot call a command even with the token", async () => {
    const other = await browser.context.newPage();
    try {
      // localhost is another origin than 127.0.0.1 for the browser; serve a page there by
      // hand and call across.
      await other.goto("about:blank");
      const status = await other.evaluate(
        async ({ origin, token }) => {
          try {
            const r = await fetch(`${origin}/ipc/debug_log`, {
              method: "POST",
              headers: { "Content-Type": "application/json", "X-Ipc-Token": token, "X-Ipc-Window": "main" },
              body: JSON.stringify({ msg: "from another origin" }),
            });
            return r.status;
          } catch {
            return "blocked";
          }
        },
        { origin: server.origin, token: server.token },
      );
      assert.equal(status, "blocked");
      assert.ok(!server.stderr().includes("from another origin"), "the command did not run");
    } finally {
      await other.close();
    }
  });

  test("the raw Host and Origin checks refuse foreign values with 403", async () => {
    const { request } = await import("node:http");
    const port = new URL(server.origin).port;
    const status = (headers) =>
      new Promise((resolve, reject) => {
        const req = request(
          { host: "127.0.0.1", port, path: "/ipc/debug_log", method: "POST", headers: { "X-Ipc-Token": server.token, ...headers } },
          (res) => {
            res.resume();
            resolve(res.statusCode);
          },
        );
        req.on("error", reject);
        req.end(JSON.stringify({ msg: "probe" }));
      });
    assert.equal(await status({ Host: "evil.example:80" }), 403);
    assert.equal(await status({ Origin: "http://evil.example" }), 403);
    assert.equal(await status({ Origin: server.origin }), 200);
  });
});

describe("windows", () => {
  test("a page opened as window palette gets events meant for it and not those meant for main", async () => {
    const server = await startServer();
    try {
      const main = await openWindow(browser, server, "main");
      const palette = await openWindow(browser, server, "palette");
      await subscribe(main, server, "main", ["probe"]);
      await subscribe(palette, server, "palette", ["probe"]);
      for (const [target, payload] of [
        ["palette", "for palette"],
        ["main", "for main"],
        ["palette", "for palette again"],
      ]) {
        const r = await invokeInPage(main, server, "plugin:event|emit_to", { target, event: "probe", payload });
        assert.equal(r.status, 200, JSON.stringify(r));
      }
      const r = await invokeInPage(main, server, "plugin:event|emit", { event: "probe", payload: "for all" });
      assert.equal(r.status, 200);
      const received = async (page, count) =>
        page.evaluate(async (count) => {
          while (window.__received.length < count) await new Promise((resolve) => setTimeout(resolve, 10));
          return window.__received.map((m) => m.payload);
        }, count);
      assert.deepEqual(await received(palette, 3), ["for palette", "for palette again", "for all"]);
      assert.deepEqual(await received(main, 2), ["for main", "for all"]);
    } finally {
      await server.stop();
    }
  });
});

describe("embedded front end", () => {
  test("the page and its assets are served from the program, '/' with any query is index.html", async () => {
    const server = await startServer();
    try {
      const get = async (path) => {
        const r = await fetch(`${server.origin}${path}`);
        return { status: r.status, type: r.headers.get("Content-Type"), text: await r.text() };
      };
      const root = await get("/");
      assert.equal(root.status, 200);
      assert.equal(root.type, "text/html; charset=utf-8");
      assert.match(root.text, /<div id="root">/);
      assert.match(root.text, /__MORVASK_IPC__/, "the page's bootstrap is in the head");
      const palette = await get("/?window=palette");
      assert.equal(palette.text, root.text);
      const index = await get("/index.html");
      assert.equal(index.text, root.text);
      const script = root.text.match(/src="(\/assets\/[^"]+\.js)"/);
      assert.ok(script, "index.html loads a script from /assets/");
      const asset = await get(script[1]);
      assert.equal(asset.status, 200);
      assert.equal(asset.type, "text/javascript; charset=utf-8");
      assert.equal((await get("/INDEX.html")).status, 404);
      assert.equal((await get("/assets/")).status, 404);
    } finally {
      await server.stop();
    }
  });
});
