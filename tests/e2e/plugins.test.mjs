// The shell's plugins over the loopback backend: a pop-out window page, an event from
// "main" to it, a close request it prevents and answers, files through the fs plugin, and
// the capability check.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { chmodSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, symlinkSync, writeFileSync } from "node:fs";
import { execFileSync } from "node:child_process";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { invokeInPage, launchBrowser, openWindow, startServer, subscribe } from "./harness.mjs";

let browser;
let server;
let folder;
before(async () => {
  folder = mkdtempSync(join(tmpdir(), "morvask-e2e-fs-"));
  browser = await launchBrowser();
  server = await startServer({ env: { XDG_DATA_HOME: folder } });
});
after(async () => {
  await server?.stop();
  await browser?.close();
  rmSync(folder, { recursive: true, force: true });
});

// A page of the program's origin that runs none of the front end's code, so only the test
// speaks for the window (the real pop-out pages answer close requests themselves).
const openPage = () => openWindow(browser, server);

const received = (page, predicate) =>
  page.evaluate(async (source) => {
    const match = new Function("m", `return (${source})(m)`);
    for (let i = 0; i < 500; i++) {
      const found = window.__received.filter((m) => match(m));
      if (found.length) return found;
      await new Promise((resolve) => setTimeout(resolve, 10));
    }
    return [];
  }, predicate.toString());

test("a pop-out window gets events from main, prevents its close request and answers it", async () => {
  const main = await openPage();
  await subscribe(main, server, "main", ["window-created", "window-destroyed"]);
  const created = await invokeInPage(main, server, "plugin:webview|create_webview_window", {
    options: { label: "palette", url: "/?window=palette", title: "ZPK Palette", width: 400, height: 500, minWidth: 300, minHeight: 300 },
  });
  assert.deepEqual(created, { status: 200, value: null });
  assert.deepEqual(
    (await received(main, (m) => m.event === "window-created")).map((m) => m.payload),
    [{ label: "palette" }],
  );
  const again = await invokeInPage(main, server, "plugin:webview|create_webview_window", {
    options: { label: "palette" },
  });
  assert.deepEqual(again, { status: 400, error: "a window with label `palette` already exists" });

  // The page that asked opens the window as a further browser page.
  const palette = await openPage();
  await subscribe(palette, server, "palette", ["probe", "window-close-requested"]);
  assert.deepEqual((await invokeInPage(main, server, "plugin:window|get_all_windows")).value, ["main", "palette"]);
  assert.deepEqual((await invokeInPage(main, server, "plugin:window|outer_size", { label: "palette" })).value, {
    width: 400,
    height: 500,
  });

  await invokeInPage(main, server, "plugin:event|emit_to", { target: "palette", event: "probe", payload: { from: "main" } });
  assert.deepEqual(
    (await received(palette, (m) => m.event === "probe")).map((m) => m.payload),
    [{ from: "main" }],
  );

  // The close request goes to the palette's page, which keeps its window for now.
  assert.equal((await invokeInPage(main, server, "plugin:window|close", { label: "palette" })).status, 200);
  assert.deepEqual(
    (await received(palette, (m) => m.event === "window-close-requested")).map((m) => m.payload),
    [{ label: "palette" }],
  );
  assert.deepEqual((await invokeInPage(main, server, "plugin:window|get_all_windows")).value, ["main", "palette"]);

  // ...and answers later by closing itself.
  const destroyed = await invokeInPage(palette, server, "plugin:window|destroy", {}, "palette");
  assert.deepEqual(destroyed, { status: 200, value: null });
  assert.deepEqual(
    (await received(main, (m) => m.event === "window-destroyed")).map((m) => m.payload),
    [{ label: "palette" }],
  );
  assert.deepEqual(
    (await received(palette, (m) => m.event === "morvask://destroy")).length,
    1,
    "the page was told to close",
  );
  assert.deepEqual((await invokeInPage(main, server, "plugin:window|get_all_windows")).value, ["main"]);
  await palette.close();
  await main.close();
});

test("files are read through the fs plugin, with the path made canonical first", async () => {
  const file = join(folder, "notes.txt");
  writeFileSync(file, "hello from disk");
  symlinkSync(file, join(folder, "link.txt"));
  const main = await openPage();
  assert.deepEqual(await invokeInPage(main, server, "plugin:fs|read_text_file", { path: file }), {
    status: 200,
    value: "hello from disk",
  });
  const raw = await invokeInPage(main, server, "plugin:fs|read_file", { path: join(folder, "sub", "..", "link.txt") });
  assert.equal(raw.status, 200);
  assert.equal(Buffer.from(raw.bytes).toString(), "hello from disk");
  assert.deepEqual(await invokeInPage(main, server, "plugin:fs|exists", { path: join(folder, "missing") }), {
    status: 200,
    value: false,
  });
  const relative = await invokeInPage(main, server, "plugin:fs|read_text_file", { path: "notes.txt" });
  assert.equal(relative.status, 400);
  assert.match(relative.error, /^forbidden path: notes\.txt/);
  await main.close();
});

test("fs plugin reads refuse a FIFO in scope at once instead of blocking", async () => {
  const fifo = join(folder, "pipe");
  execFileSync("mkfifo", [fifo]);
  const main = await openPage();
  for (const command of ["plugin:fs|read_file", "plugin:fs|read_text_file"]) {
    const answer = await invokeInPage(main, server, command, { path: fifo });
    assert.equal(answer.status, 400);
    assert.match(answer.error, /not a regular file/);
  }
  await main.close();
});

test("fs plugin writes replace the file whole, keep its mode and never write through a planted link", async () => {
  const file = join(folder, "private.txt");
  const victim = join(folder, "victim.txt");
  writeFileSync(file, "old");
  chmodSync(file, 0o600);
  writeFileSync(victim, "precious");
  symlinkSync(victim, file + ".tmp");
  const main = await openPage();
  const written = await invokeInPage(main, server, "plugin:fs|write_text_file", { path: file, data: "new text" });
  assert.equal(written.status, 200);
  assert.equal(readFileSync(file, "utf8"), "new text");
  assert.equal(statSync(file).mode & 0o777, 0o600);
  assert.equal(readFileSync(victim, "utf8"), "precious");
  assert.deepEqual(
    readdirSync(folder).filter((name) => name.endsWith(".tmp") && name.includes(".morvask-")),
    [],
    "no temporary file stays behind",
  );
  await main.close();
});

test("plugin commands are checked against the window's capability; the application's own are not", async () => {
  const page = await openPage();
  const plugin = await invokeInPage(page, server, "plugin:fs|exists", { path: folder }, "stranger");
  assert.deepEqual(plugin, {
    status: 400,
    error: 'plugin:fs|exists not allowed on window "stranger": no capability applies to it',
  });
  const own = await invokeInPage(page, server, "debug_log", { msg: "a stranger may log" }, "stranger");
  assert.deepEqual(own, { status: 200, value: null });
  const ungranted = await invokeInPage(page, server, "plugin:opener|open_path", { path: folder });
  assert.deepEqual(ungranted, { status: 400, error: "plugin:opener|open_path not allowed: the capability does not grant it" });
  const fileUrl = await invokeInPage(page, server, "plugin:opener|open_url", { url: `file://${folder}` });
  assert.deepEqual(fileUrl, { status: 400, error: `Not allowed to open url file://${folder}` });
  await page.close();
});

test("the asset protocol serves local files by path to pages holding the token", async () => {
  const file = join(folder, "picture one.svg");
  writeFileSync(file, '<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"/>');
  const page = await openPage();
  const result = await page.evaluate(
    async ({ path, folder, token }) => {
      const get = async (url) => {
        const r = await fetch(url);
        return { status: r.status, type: r.headers.get("Content-Type"), text: await r.text() };
      };
      const encoded = encodeURIComponent(path);
      return {
        ok: await get(`/asset/${encoded}?token=${token}`),
        noToken: (await get(`/asset/${encoded}`)).status,
        folder: (await get(`/asset/${encodeURIComponent(folder)}?token=${token}`)).status,
        missing: (await get(`/asset/${encodeURIComponent(path + ".gone")}?token=${token}`)).status,
      };
    },
    { path: file, folder, token: server.token },
  );
  assert.equal(result.ok.status, 200);
  assert.equal(result.ok.type, "image/svg+xml");
  assert.match(result.ok.text, /^<svg/);
  assert.equal(result.noToken, 401);
  assert.equal(result.folder, 404);
  assert.equal(result.missing, 404);
  await page.close();
});
