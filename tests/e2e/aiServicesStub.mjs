// A loopback stand-in for both AI image services, answering the page's cross-origin calls
// (with CORS) with small generated PNGs, and keeping every request it saw.

import { createServer } from "node:http";
import { deflateSync } from "node:zlib";

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, "ascii");
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}

// An RGBA PNG of `width` x `height`: a dark background with a filled square of `color` in the middle.
export function makePng(width, height, color = [200, 40, 40]) {
  const rows = [];
  for (let y = 0; y < height; y++) {
    const row = Buffer.alloc(1 + width * 4);
    for (let x = 0; x < width; x++) {
      const inside = x >= width / 4 && x < (3 * width) / 4 && y >= height / 4 && y < (3 * height) / 4;
      const [r, g, b] = inside ? color : [10, 10, 15];
      row.set([r, g, b, 255], 1 + x * 4);
    }
    rows.push(row);
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 6, 0, 0, 0], 8);
  return Buffer.concat([
    Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]),
    chunk("IHDR", header),
    chunk("IDAT", deflateSync(Buffer.concat(rows))),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

const cors = {
  "Access-Control-Allow-Origin": "*",
  "Access-Control-Allow-Headers": "*",
  "Access-Control-Allow-Methods": "GET, POST, OPTIONS",
};

// The bytes of the multipart part sent under `fileName`, or null.
function multipartFile(body, contentType, fileName) {
  const boundary = /boundary=(?:"([^"]+)"|([^;]+))/.exec(contentType ?? "");
  if (!boundary) return null;
  const at = body.indexOf(`filename="${fileName}"`);
  if (at < 0) return null;
  const start = body.indexOf("\r\n\r\n", at) + 4;
  const end = body.indexOf(`\r\n--${boundary[1] ?? boundary[2]}`, start);
  return start >= 4 && end > start ? body.subarray(start, end) : null;
}

export async function startAiServicesStub({ openaiKey = "sk-test-openai", geminiKey = "gm-test-gemini" } = {}) {
  const requests = [];
  const image = makePng(64, 64).toString("base64");
  const server = createServer((req, res) => {
    const chunks = [];
    req.on("data", (c) => chunks.push(c));
    req.on("end", () => {
      const url = new URL(req.url, "http://stub");
      const body = Buffer.concat(chunks);
      if (req.method === "OPTIONS") {
        res.writeHead(204, cors);
        res.end();
        return;
      }
      requests.push({ method: req.method, path: url.pathname, query: url.searchParams, headers: req.headers, body });
      const json = (status, value) => {
        res.writeHead(status, { ...cors, "Content-Type": "application/json" });
        res.end(JSON.stringify(value));
      };
      if (url.pathname.startsWith("/v1/")) {
        if (req.headers.authorization !== `Bearer ${openaiKey}`) return json(401, { error: { message: "Incorrect API key provided" } });
        if (url.pathname === "/v1/models") return json(200, { data: [{ id: "gpt-image-1" }] });
        if (url.pathname === "/v1/chat/completions")
          return json(200, { choices: [{ message: { content: "  enhanced: a crate seen from above  " } }] });
        if (url.pathname === "/v1/images/edits" && stub.echoEdits) {
          const target = multipartFile(body, req.headers["content-type"], "target.png");
          if (target) return json(200, { data: [{ b64_json: target.toString("base64"), revised_prompt: "revised" }] });
        }
        if (url.pathname === "/v1/images/generations" || url.pathname === "/v1/images/edits")
          return json(200, { data: [{ b64_json: image, revised_prompt: "revised" }] });
        return json(404, { error: { message: "not found" } });
      }
      if (url.pathname.startsWith("/v1beta/")) {
        if (url.searchParams.get("key") !== geminiKey) return json(403, { error: { message: "API key not valid" } });
        if (url.pathname === "/v1beta/models") return json(200, { models: [] });
        if (url.pathname.endsWith(":generateContent"))
          return json(200, {
            candidates: [{ finishReason: "STOP", content: { parts: [{ text: "here" }, { inlineData: { mimeType: "image/png", data: image } }] } }],
          });
      }
      json(404, { error: { message: "not found" } });
    });
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const base = `http://127.0.0.1:${server.address().port}`;
  // With echoEdits set, an image edit answers with the target image it was sent.
  const stub = {
    base,
    requests,
    openaiKey,
    geminiKey,
    echoEdits: false,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
  return stub;
}
