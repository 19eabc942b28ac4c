// An hour of ordinary work on one running Pelmora over MCP, as an outside client does it, with
// the pinned SDK (tests/mcp): a montage of imported footage is edited, looked at and exported
// again and again. The resident size of the application (VmRSS of its process) is printed as a
// JSON line every `every` minutes and after each export; the exports are spread over the run.
//
//   node mcp_memory.mjs <url> <token> <pid> <minutes> <every minutes> <exports> <footage> <out folder>
//   node mcp_memory.mjs window <url> <token> <pid> <exports> <footage> <out folder>
//                          the exports one after another, the size before and after each
//   node mcp_memory.mjs session <url> <token> <pid> <minutes> <idle seconds> <footage> <picture> <out folder>
//                          rounds of a whole short job each (a new project, media, clips,
//                          titles, captions, looks, an export), the size after each round, after
//                          the idle time and after the last project is closed (a new empty one)
//
// PELMORA_MCP_SDK names the folder whose node_modules hold the SDK.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { pathToFileURL } from "node:url";

const sdkRoot = join(process.env.PELMORA_MCP_SDK ?? ".", "node_modules/@modelcontextprotocol/sdk/dist/esm");
const sdk = async (path) => import(pathToFileURL(join(sdkRoot, path)).href);
const { Client } = await sdk("client/index.js");
const { StreamableHTTPClientTransport } = await sdk("client/streamableHttp.js");

function residentMiB(pid) {
  const status = readFileSync(`/proc/${pid}/status`, "utf8");
  const line = status.split("\n").find((l) => l.startsWith("VmRSS:"));
  return Number(line.replace(/[^0-9]/g, "")) / 1024;
}

function textOf(result) {
  return (result.content ?? []).map((part) => part.text ?? "").join("");
}

async function connect(url, token) {
  const client = new Client({ name: "pelmora-memory", version: "1.0.0" });
  await client.connect(
    new StreamableHTTPClientTransport(new URL(url), {
      requestInit: { headers: { Authorization: `Bearer ${token}` } },
    }),
  );
  return client;
}

let failures = 0;
async function call(client, name, args = {}) {
  const result = await client.callTool({ name, arguments: args }, undefined, { timeout: 600000 });
  if (result.isError) {
    ++failures;
    if (failures <= 20) console.error(`${name}: ${textOf(result)}`);
  }
  return result;
}

function clipIDs(project) {
  return (project.timeline?.tracks ?? []).flatMap((track) => track.clips.map((clip) => clip.id));
}

// A montage: the footage three times on the main track, titles over it.
async function prepare(client, footage) {
  await call(client, "create_project", { format: "tiktok", name: "Memory" });
  const imported = textOf(await call(client, "import_media", { paths: [footage] }));
  const asset = imported.match(/[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}/i)?.[0];
  if (!asset) throw new Error(`import_media: ${imported}`);
  for (let i = 0; i < 3; ++i) await call(client, "add_to_timeline", { asset_id: asset, track: "main" });
  for (let i = 0; i < 4; ++i)
    await call(client, "add_text_clip", { text: `Title ${i}`, start: i * 2, duration: 2, position: "top" });
  return asset;
}

// One round of ordinary calls: read the project, change clips, look at frames, add and remove
// a title.
async function round(client, n, asset) {
  const project = JSON.parse(textOf(await call(client, "get_project")));
  const ids = clipIDs(project);
  const length = project.timeline?.duration ?? 10;
  if (ids.length > 0) {
    await call(client, "update_clip", { clip_id: ids[n % ids.length], opacity: 0.5 + (n % 5) / 10 });
    await call(client, "update_clip", { clip_id: ids[(n + 1) % ids.length], volume: 0.5 + (n % 4) / 8 });
  }
  await call(client, "render_frame", { time: (n * 0.37) % Math.max(length, 0.1) });
  await call(client, "check_layout", {});
  const added = textOf(await call(client, "add_text_clip", { text: `Round ${n}`, start: n % 8, duration: 1 }));
  const id = added.match(/[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}/i)?.[0];
  if (id) await call(client, "delete_clips", { clip_ids: [id] });
  if (n % 5 === 0) await call(client, "video_frames", { asset_id: asset, start: 0, end: 2, step: 0.5 });
  if (n % 3 === 0) await call(client, "split_at", { time: 1 + (n % 7) * 0.5 });
  if (n % 3 === 1) await call(client, "undo", {}).catch(() => {});
}

function figure(fields) {
  console.log(JSON.stringify(fields));
}

async function run(url, token, pid, minutes, every, exports, footage, out) {
  const client = await connect(url, token);
  const asset = await prepare(client, footage);
  const started = Date.now();
  const end = started + minutes * 60000;
  const exportAt = Array.from({ length: exports }, (_, k) => started + ((k + 0.5) / exports) * (end - started));
  let nextFigure = started;
  let done = 0;
  let rounds = 0;
  figure({ minute: 0, rss: residentMiB(pid), rounds, exports: done });
  nextFigure += every * 60000;
  while (Date.now() < end) {
    await round(client, rounds++, asset);
    if (done < exports && Date.now() >= exportAt[done]) {
      await call(client, "export_video", { path: join(out, `memory-${done}.mp4`), resolution: "720p" });
      ++done;
      figure({ minute: (Date.now() - started) / 60000, rss: residentMiB(pid), rounds, exports: done, after: "export" });
    }
    if (Date.now() >= nextFigure) {
      figure({ minute: (Date.now() - started) / 60000, rss: residentMiB(pid), rounds, exports: done });
      nextFigure += every * 60000;
    }
  }
  figure({ minute: (Date.now() - started) / 60000, rss: residentMiB(pid), rounds, exports: done, failures, last: true });
  await client.close();
}

async function window(url, token, pid, exports, footage, out) {
  const client = await connect(url, token);
  await prepare(client, footage);
  figure({ export: 0, rss: residentMiB(pid) });
  for (let k = 1; k <= exports; ++k) {
    await call(client, "export_video", { path: join(out, `window-${k}.mp4`), resolution: "1080p" });
    figure({ export: k, rss: residentMiB(pid) });
  }
  figure({ failures, last: true });
  await client.close();
}

const uuid = /[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}/gi;
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// One whole job in a project of its own, as a client making one short video does it.
async function job(client, n, footage, picture, out) {
  await call(client, "create_project", { format: n % 2 ? "tiktok" : "youtube", name: `Session ${n}` });
  const imported = textOf(await call(client, "import_media", { paths: [footage, picture] }));
  const [video, still] = imported.match(uuid) ?? [];
  if (!video) throw new Error(`import_media: ${imported}`);
  for (let i = 0; i < 3; ++i) await call(client, "add_to_timeline", { asset_id: video, track: "main" });
  if (still) await call(client, "add_to_timeline", { asset_id: still, track: "overlay", start: 2 });
  for (let i = 0; i < 3; ++i)
    await call(client, "add_text_clip", { text: `Title ${n}.${i}`, start: i * 3, duration: 3, position: "top" });
  let project = JSON.parse(textOf(await call(client, "get_project")));
  const first = clipIDs(project)[0];
  if (first) await call(client, "add_captions", { clip_id: first, preset: "pill" });
  project = JSON.parse(textOf(await call(client, "get_project")));
  const ids = clipIDs(project);
  for (let k = 0; k < ids.length; ++k) await call(client, "update_clip", { clip_id: ids[k], opacity: 0.6 + (k % 4) / 10 });
  for (let t = 0; t < 6; ++t) await call(client, "render_frame", { time: t * 4.1 + (n % 3) * 0.3 });
  await call(client, "video_frames", { asset_id: video, start: 0, end: 4, step: 0.5 });
  await call(client, "check_layout", {});
  await call(client, "split_at", { time: 5 + (n % 5) * 0.5 });
  await call(client, "undo", {});
  await call(client, "get_project");
  await call(client, "export_video", { path: join(out, `session-${n}.mp4`), resolution: "720p" });
}

async function session(url, token, pid, minutes, idleSeconds, footage, picture, out) {
  const client = await connect(url, token);
  const started = Date.now();
  const end = started + minutes * 60000;
  figure({ round: 0, rss: residentMiB(pid) });
  let rounds = 0;
  while (rounds === 0 || Date.now() < end) {
    await job(client, ++rounds, footage, picture, out);
    figure({ round: rounds, rss: residentMiB(pid), minute: (Date.now() - started) / 60000 });
  }
  await sleep(idleSeconds * 1000);
  figure({ after: "idle", rss: residentMiB(pid), rounds });
  await call(client, "create_project", { format: "tiktok", name: "Empty" });
  await sleep(idleSeconds * 1000);
  figure({ after: "close", rss: residentMiB(pid), rounds, failures, last: true });
  await client.close();
}

const args = process.argv.slice(2);
if (args[0] === "window") {
  const [, url, token, pid, exports, footage, out] = args;
  await window(url, token, Number(pid), Number(exports), footage, out);
} else if (args[0] === "session") {
  const [, url, token, pid, minutes, idle, footage, picture, out] = args;
  await session(url, token, Number(pid), Number(minutes), Number(idle), footage, picture, out);
} else {
  const [url, token, pid, minutes, every, exports, footage, out] = args;
  await run(url, token, Number(pid), Number(minutes), Number(every), Number(exports), footage, out);
}
process.exit(0);
