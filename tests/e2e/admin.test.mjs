// The admin dashboard in browser mode against a loopback stand-in of the hosted back end: the
// service key goes into the key file and rides on every write, a user is granted access with a
// default permission, a feedback card is dragged to another column, and a release is published
// to the stand-in's update bucket, whose new manifest the program's own update check then offers.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { buildDir, launchBrowser, startServer } from "./harness.mjs";

const output = join(buildDir, "..", "e2e-output", "update-admin");
const KEY = "eyJhbGciOiJIUzI1NiJ9.admin-e2e";
const ARCHIVE = "Tessaril_2.0.0_x86_64-linux.zip";
let work;
let stub;
let stubUrl;
let server;
let browser;

const hosted = {
  requests: [],
  alpha: [],
  permissions: [],
  releaseNotes: [],
  feedback: [
    { id: 7, type: "bug", category: "ui", title: "Chat loses scroll", description: "After a zone change", reporter: "ann", client_version: "1.9.10", status: "open", upvotes: 3, upvoted_by: [], created_at: "2026-04-28T10:00:00Z" },
  ],
  bucket: new Map([
    ["Tessaril_1.9.7_x86_64-linux.zip", { body: Buffer.from("old"), created_at: "2026-01-01T00:00:00Z" }],
    ["Tessaril_1.9.8_x86_64-linux.zip", { body: Buffer.from("old"), created_at: "2026-02-01T00:00:00Z" }],
    ["Tessaril_1.9.9_x86_64-linux.zip", { body: Buffer.from("old"), created_at: "2026-03-01T00:00:00Z" }],
    ["morvask-zpk-studio_latest_x86_64-linux.zip", { body: Buffer.from("old"), created_at: "2026-03-01T00:00:00Z" }],
  ]),
};

function cors(req) {
  return {
    "Access-Control-Allow-Origin": "*",
    "Access-Control-Allow-Methods": "GET, POST, PUT, PATCH, DELETE",
    "Access-Control-Allow-Headers": req.headers["access-control-request-headers"] ?? "*",
  };
}

function answer(req, res, status, body) {
  const text = body === undefined ? "" : typeof body === "string" || Buffer.isBuffer(body) ? body : JSON.stringify(body);
  res.writeHead(status, { ...cors(req), "Content-Type": Buffer.isBuffer(body) ? "application/octet-stream" : "application/json" });
  res.end(text);
}

function route(req, res, body) {
  const url = new URL(req.url, stubUrl);
  const path = url.pathname;
  // Writes need the service key, as on the real service; inserting feedback needs only the publishable key.
  const publicWrite = req.method === "POST" && path === "/rest/v1/feedback";
  if (req.method !== "GET" && !publicWrite && req.headers.apikey !== KEY) return answer(req, res, 401, { message: "service key required" });
  const json = () => JSON.parse(body.toString() || "null");
  switch (`${req.method} ${path}`) {
    case "GET /rest/v1/alpha_access": return answer(req, res, 200, hosted.alpha);
    case "POST /rest/v1/alpha_access": {
      const row = json();
      hosted.alpha = [...hosted.alpha.filter((r) => r.account_name !== row.account_name), row];
      return answer(req, res, 201, [row]);
    }
    case "GET /rest/v1/mvk2permissions": return answer(req, res, 200, hosted.permissions);
    case "POST /rest/v1/mvk2permissions": {
      const row = { id: hosted.permissions.length + 1, ...json() };
      hosted.permissions.push(row);
      return answer(req, res, 201, [row]);
    }
    case "GET /rest/v1/feedback": return answer(req, res, 200, hosted.feedback);
    case "PATCH /rest/v1/feedback": {
      const id = Number(url.searchParams.get("id").replace("eq.", ""));
      hosted.feedback = hosted.feedback.map((f) => (f.id === id ? { ...f, ...json() } : f));
      return answer(req, res, 204);
    }
    case "POST /rest/v1/release_notes": hosted.releaseNotes.push(json()); return answer(req, res, 201, []);
    case "GET /rest/v1/release_notes": return answer(req, res, 200, hosted.releaseNotes);
    case "POST /storage/v1/object/list/app-updates":
      return answer(req, res, 200, [...hosted.bucket].map(([name, o]) => ({ name, created_at: o.created_at })));
    case "DELETE /storage/v1/object/app-updates":
      for (const name of json().prefixes) hosted.bucket.delete(name);
      return answer(req, res, 200, []);
  }
  if (req.method === "PUT" && path.startsWith("/storage/v1/object/app-updates/")) {
    hosted.bucket.set(decodeURIComponent(path.split("/").pop()), { body, created_at: new Date().toISOString(), type: req.headers["content-type"] });
    return answer(req, res, 200, { Key: path });
  }
  if (req.method === "GET" && path.startsWith("/storage/v1/object/public/app-updates/")) {
    const object = hosted.bucket.get(decodeURIComponent(path.split("/").pop()));
    return object ? answer(req, res, 200, object.body) : answer(req, res, 404, { message: "not found" });
  }
  if (req.method === "GET" && path.startsWith("/rest/v1/")) return answer(req, res, 200, []);
  if (req.method === "POST" && path.startsWith("/storage/v1/object/list/")) return answer(req, res, 200, []);
  return answer(req, res, 404, { message: "not found" });
}

before(async () => {
  work = mkdtempSync(join(tmpdir(), "morvask-e2e-admin-"));
  mkdirSync(output, { recursive: true });
  mkdirSync(join(work, "home", "notes"), { recursive: true });
  mkdirSync(join(work, "home", "out"), { recursive: true });
  writeFileSync(join(work, "home", "notes", "patch-notes-2.0.0.html"), '<h1>v2.0.0</h1>\n<div class="date">2026-05-03</div>\n<h2>Fixes</h2>\n<ul>\n  <li><strong>Chat</strong> keeps its scroll</li>\n</ul>\n');
  writeFileSync(join(work, "home", "out", ARCHIVE), Buffer.alloc(4096, 7));
  writeFileSync(join(work, "home", "out", `${ARCHIVE}.sig`), "untrusted comment: signature from minisign secret key\nRWQtest\n");
  stub = createServer((req, res) => {
    const chunks = [];
    req.on("data", (c) => chunks.push(c));
    req.on("end", () => {
      const body = Buffer.concat(chunks);
      hosted.requests.push({ method: req.method, url: req.url, apikey: req.headers.apikey ?? null });
      if (req.method === "OPTIONS") {
        res.writeHead(204, cors(req));
        return res.end();
      }
      route(req, res, body);
    });
  });
  await new Promise((resolve) => stub.listen(0, "127.0.0.1", resolve));
  stubUrl = `http://127.0.0.1:${stub.address().port}`;
  server = await startServer({
    env: {
      XDG_DATA_HOME: join(work, "data"),
      HOME: join(work, "home"),
      MORVASK_URL_HOSTED: `${stubUrl}/`,
      MORVASK_URL_UPDATES: `${stubUrl}/storage/v1/object/public/app-updates/latest.json`,
      MORVASK_TEST_LOOPBACK_HTTP: "1",
    },
  });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close().catch(() => {});
  await server?.stop().catch(() => {});
  stub?.close();
  if (work) rmSync(work, { recursive: true, force: true });
});

async function openDashboard() {
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 1353, height: 838 });
  await page.goto(server.url);
  await page.evaluate(() => localStorage.setItem("active_view", "admin"));
  await page.reload();
  await page.getByRole("heading", { name: "Admin Dashboard" }).waitFor();
  return page;
}

test("the service key is kept in the key file and grants a user access with a default permission", async () => {
  const page = await openDashboard();
  await page.getByRole("button", { name: "⚠ No service key" }).click();
  await page.getByPlaceholder("eyJhbGciOiJIUzI1NiIs...").fill(`  ${KEY}  `);
  await page.getByRole("button", { name: "Save", exact: true }).click();
  await page.getByRole("button", { name: "🔑 Service key set" }).waitFor();
  const keyFile = join(work, "data", "com.delvik.morvask-zpk-studio", "admin_service.key");
  assert.equal(readFileSync(keyFile, "utf8").trim(), KEY);
  assert.equal(await page.evaluate(() => JSON.stringify(localStorage)).then((s) => s.includes(KEY)), false);

  await page.getByRole("button", { name: "Alpha Access" }).click();
  await page.getByRole("button", { name: /Default Permissions on Grant/ }).click();
  await page.getByRole("combobox", { name: "Default zone" }).fill("Arena.CFG");
  await page.getByRole("combobox", { name: "Default mode" }).selectOption("spectator");
  await page.getByRole("button", { name: "Add Default" }).click();
  await page.getByRole("textbox", { name: "Account name" }).fill("bob");
  await page.getByRole("button", { name: "Grant Access" }).click();
  await page.getByText("Added bob + 1 default permission", { exact: true }).waitFor();
  await page.getByRole("cell", { name: "bob", exact: true }).waitFor();
  assert.deepEqual(hosted.alpha, [{ account_name: "bob", enabled: true }]);
  assert.deepEqual(hosted.permissions.map(({ account_name, zone_cfg, mode }) => ({ account_name, zone_cfg, mode })), [
    { account_name: "bob", zone_cfg: "arena.cfg", mode: "spectator" },
  ]);
  await page.screenshot({ path: join(output, "admin-grant.png") });
  await page.close();
});

test("a feedback card dragged onto another column changes its status", async () => {
  const page = await openDashboard();
  await page.getByRole("button", { name: "🔑 Service key set" }).waitFor();
  await page.getByRole("tab", { name: "Feedback" }).click();
  const card = page.getByTestId("feedback-card").filter({ hasText: "Chat loses scroll" });
  await card.waitFor();
  const target = page.getByRole("region", { name: "In Progress" });
  await card.dragTo(target);
  await target.getByText("Chat loses scroll").waitFor();
  assert.equal(hosted.feedback[0].status, "in_progress");
  assert.ok(hosted.feedback[0].updated_at, "the change carries its time");
  await page.screenshot({ path: join(output, "admin-feedback.png") });
  await page.close();
});

test("publishing uploads the build, replaces the manifest the updater reads and prunes old archives", async () => {
  const page = await openDashboard();
  await page.getByRole("button", { name: "🔑 Service key set" }).waitFor();
  await page.getByRole("tab", { name: "Patch Notes" }).click();
  await page.getByRole("textbox", { name: "Notes folder" }).fill(join(work, "home", "notes"));
  await page.getByRole("textbox", { name: "Release output folder" }).fill(join(work, "home", "out"));
  const version = page.getByRole("textbox", { name: "Version" });
  await page.waitForFunction(() => document.querySelector('input[aria-label="Version"]')?.value === "2.0.0");
  await page.getByTestId("patch-notes-preview").getByRole("heading", { name: "Fixes" }).waitFor();
  assert.equal(await version.inputValue(), "2.0.0");

  // The file as stored differs from the generated form only in spacing; saving it makes it current.
  const save = page.getByRole("button", { name: "Save to Disk" });
  if (await save.isEnabled()) {
    await save.click();
    await page.getByText("Saved!").waitFor();
  }
  page.once("dialog", (dialog) => dialog.accept());
  await page.getByRole("button", { name: "Publish Release" }).click();
  const log = page.getByTestId("publish-log");
  await log.getByText("v2.0.0 published successfully!").waitFor({ timeout: 30000 });
  await page.screenshot({ path: join(output, "admin-publish.png") });

  const manifest = JSON.parse(hosted.bucket.get("latest.json").body.toString());
  assert.equal(manifest.version, "2.0.0");
  assert.equal(manifest.platforms["linux-x86_64"].url, `${stubUrl}/storage/v1/object/public/app-updates/${ARCHIVE}`);
  assert.equal(manifest.platforms["linux-x86_64"].signature, "untrusted comment: signature from minisign secret key\nRWQtest");
  assert.match(manifest.notes, /<strong>Chat<\/strong> keeps its scroll/);
  assert.equal(hosted.bucket.get(ARCHIVE).body.length, 4096);
  assert.ok(hosted.bucket.has(`${ARCHIVE}.sig`));
  assert.ok(hosted.bucket.has("morvask-zpk-studio_latest_x86_64-linux.zip"));
  assert.deepEqual(
    [...hosted.bucket.keys()].filter((n) => n.endsWith("_x86_64-linux.zip") && !n.includes("_latest_")).sort(),
    ["Tessaril_1.9.9_x86_64-linux.zip", ARCHIVE],
  );
  assert.deepEqual(hosted.releaseNotes.map((r) => r.version), ["2.0.0"]);
  for (const r of hosted.requests.filter((q) => q.method === "PUT")) assert.equal(r.apikey, KEY, r.url);

  // A fresh page's update check reads the new manifest.
  const next = await browser.context.newPage();
  await next.goto(server.url);
  await next.locator("[data-update-banner]").getByText("v2.0.0 available", { exact: true }).waitFor();
  await next.screenshot({ path: join(output, "admin-published-offer.png") });
  await next.close();
  await page.close();
});
