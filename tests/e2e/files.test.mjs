// The general file commands seen from a page in Chromium: a file's bytes arrive as an
// ArrayBuffer, and a written file reads back the same.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { invokeInPage, launchBrowser, openAppPage, startServer } from "./harness.mjs";

let server;
let browser;
let page;
let folder;

before(async () => {
  folder = mkdtempSync(join(tmpdir(), "morvask-e2e-files-"));
  server = await startServer();
  browser = await launchBrowser();
  page = await openAppPage(browser, server);
});

after(async () => {
  await browser?.close();
  await server?.stop();
  if (folder) rmSync(folder, { recursive: true, force: true });
});

test("read_file_bytes answers the whole file as an ArrayBuffer", async () => {
  const all = Buffer.from(Array.from({ length: 256 }, (_, i) => i));
  const file = join(folder, "all-bytes.bin");
  writeFileSync(file, Buffer.concat([all, all, all]));

  const seen = await page.evaluate(
    async ({ path, token }) => {
      const response = await fetch("/ipc/read_file_bytes", {
        method: "POST",
        headers: { "Content-Type": "application/json", "X-Ipc-Token": token, "X-Ipc-Window": "main" },
        body: JSON.stringify({ path }),
      });
      const buffer = await response.arrayBuffer();
      return {
        status: response.status,
        type: response.headers.get("Content-Type"),
        isArrayBuffer: buffer instanceof ArrayBuffer,
        bytes: Array.from(new Uint8Array(buffer)),
      };
    },
    { path: file, token: server.token },
  );

  assert.equal(seen.status, 200);
  assert.match(seen.type, /^application\/octet-stream/);
  assert.equal(seen.isArrayBuffer, true);
  assert.deepEqual(seen.bytes, Array.from(readFileSync(file)));
});

test("read_file_bytes of a missing file is rejected with the error text", async () => {
  const missing = join(folder, "missing.bin");
  const answer = await invokeInPage(page, server, "read_file_bytes", { path: missing });
  assert.equal(answer.status, 400);
  assert.match(answer.error, /^Failed to read file: .+ \(os error 2\)$/);
});

test("write_file_base64 then read_file_base64 round trip; bad base64 leaves the file", async () => {
  const file = join(folder, "written.bin");
  assert.deepEqual(await invokeInPage(page, server, "write_file_base64", { path: file, data: "QUJD" }), {
    status: 200,
    value: null,
  });
  assert.equal(readFileSync(file, "latin1"), "ABC");

  const refused = await invokeInPage(page, server, "write_file_base64", { path: file, data: "QU=D" });
  assert.equal(refused.status, 400);
  assert.match(refused.error, /^Failed to decode base64: /);
  assert.equal(readFileSync(file, "latin1"), "ABC");

  assert.deepEqual(await invokeInPage(page, server, "read_file_base64", { path: file }), {
    status: 200,
    value: { data: "QUJD" },
  });
});
