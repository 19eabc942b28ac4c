// A real MCP client (the official TypeScript SDK) against a live Pelmora endpoint: over
// streamable HTTP with the bearer header, and through pelmora-mcp over standard input/output.
// Run by CTest, which names the programs in PELMORA_TEST_HOST, PELMORA_MCP_BINARY and
// PELMORA_APP_BINARY.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";

import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StreamableHTTPClientTransport } from "@modelcontextprotocol/sdk/client/streamableHttp.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";

const token = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";

function requireProgram(name) {
  const path = process.env[name];
  assert.ok(path, `${name} names the program to run (set by CTest)`);
  return path;
}

// Starts a program on a fresh data folder and waits for the line that names its endpoint.
async function startServer(program, stream, pattern, extraEnv = {}, args = [], inScratch = false) {
  const scratch = mkdtempSync(join(tmpdir(), "pelmora-mcp-client-"));
  // Started inside its scratch folder when asked, so that a file written relative to the
  // working folder would show there.
  const workFolder = join(scratch, "work");
  if (inScratch) mkdirSync(workFolder);
  const child = spawn(program, args, {
    ...(inScratch ? { cwd: workFolder } : {}),
    env: {
      PATH: process.env.PATH,
      PELMORA_HOME: join(scratch, "home"),
      XDG_CONFIG_HOME: join(scratch, "config"),
      XDG_DATA_HOME: join(scratch, "data"),
      QT_QPA_PLATFORM: "offscreen",
      PELMORA_MCP_PORT: "0",
      PELMORA_MCP_TOKEN: token,
      ASAN_OPTIONS: process.env.ASAN_OPTIONS ?? "",
      ...extraEnv,
    },
    stdio: ["ignore", "pipe", "pipe"],
  });
  const lines = [];
  const exited = new Promise((resolve) => child.on("exit", (code, signal) => resolve({ code, signal })));
  const url = await new Promise((resolve, reject) => {
    const reader = createInterface({ input: child[stream] });
    reader.on("line", (line) => {
      lines.push(line);
      const match = line.match(pattern);
      if (match) resolve(match[1]);
    });
    child.on("exit", (code) => reject(new Error(`${program} ended (${code}): ${lines.join("\n")}`)));
  });
  return { child, url, lines, exited, scratch };
}

async function stopServer(server) {
  if (!server) return undefined;
  server.child.kill("SIGTERM");
  const ended = await server.exited;
  rmSync(server.scratch, { recursive: true, force: true });
  return ended;
}

async function connectHttp(url) {
  const client = new Client({ name: "pelmora-tests", version: "1.0.0" });
  const transport = new StreamableHTTPClientTransport(new URL(url), {
    requestInit: { headers: { Authorization: `Bearer ${token}` } },
  });
  await client.connect(transport);
  return client;
}

let host;
before(async () => {
  host = await startServer(requireProgram("PELMORA_TEST_HOST"), "stdout", /^endpoint (\S+)$/);
});
after(async () => {
  await stopServer(host);
});

async function exercise(client) {
  const info = client.getServerVersion();
  assert.equal(info.name, "pelmora");
  assert.equal(info.title, "Pelmora");
  assert.match(client.getInstructions(), /^Pelmora edits designs and videos on this computer\./);
  assert.deepEqual(client.getServerCapabilities().tools, { listChanged: false });

  await client.ping();

  const { tools } = await client.listTools();
  assert.deepEqual(tools.slice(0, 3).map((t) => t.name), ["echo", "no_args", "place"]);
  const place = tools.find((t) => t.name === "place");
  assert.deepEqual(place.inputSchema.required, ["y", "x", "label"]);
  assert.equal(place.inputSchema.additionalProperties, false);

  const echoed = await client.callTool({ name: "echo", arguments: { text: "hé", times: 2 } });
  assert.deepEqual(echoed.content, [{ type: "text", text: "héhé" }]);
  assert.equal(echoed.isError, undefined);

  const json = await client.callTool({ name: "on_worker", arguments: { n: 10 } });
  assert.equal(json.content[0].text,
    '{"resumed_on_main":true,"started_on_main":true,"sum":55,"worker_was_main":false}');

  const picture = await client.callTool({ name: "picture", arguments: {} });
  assert.deepEqual(picture.content, [{ type: "image", data: "iVBORw0K", mimeType: "image/png" }]);

  const refused = await client.callTool({ name: "echo", arguments: { colour: "red" } });
  assert.equal(refused.isError, true);
  assert.equal(refused.content[0].text, "echo: unknown argument colour. Expected: text, times.");

  const unknown = await client.callTool({ name: "nothing_here", arguments: {} });
  assert.equal(unknown.isError, true);
  assert.equal(unknown.content[0].text, "Unknown tool nothing_here");

  const noProject = await client.callTool({ name: "project_name", arguments: {} });
  assert.equal(noProject.content[0].text,
    "No project is open. Call create_project or open_project first.");
}

test("streamable HTTP with the bearer header", async () => {
  const client = await connectHttp(host.url);
  try {
    await exercise(client);
  } finally {
    await client.close();
  }
});

// The version is agreed at initialize: a client asking for one the server speaks gets it back;
// one asking for a version the server does not speak is answered with the server's newest, and
// its later requests, which carry that version in their header, are served.
test("initialize agrees on a protocol version the server speaks", async () => {
  const latest = await connectHttp(host.url);
  try {
    assert.equal(latest.transport.protocolVersion, "2025-11-25");
    await latest.ping();
  } finally {
    await latest.close();
  }

  const client = new Client({ name: "pelmora-tests", version: "1.0.0" });
  const transport = new StreamableHTTPClientTransport(new URL(host.url), {
    requestInit: { headers: { Authorization: `Bearer ${token}` } },
  });
  // The SDK speaks 2024-10-07 too; the server does not.
  const send = transport.send.bind(transport);
  transport.send = (message, options) => {
    if (message.method === "initialize")
      message = { ...message, params: { ...message.params, protocolVersion: "2024-10-07" } };
    return send(message, options);
  };
  await client.connect(transport);
  try {
    assert.equal(transport.protocolVersion, "2025-11-25");
    await client.ping();
    const { tools } = await client.listTools();
    assert.ok(tools.length > 0);
  } finally {
    await client.close();
  }
});

test("a wrong token is refused", async () => {
  const response = await fetch(host.url, {
    method: "POST",
    headers: { Authorization: "Bearer wrong", "Content-Type": "application/json" },
    body: JSON.stringify({ jsonrpc: "2.0", id: 1, method: "ping" }),
  });
  assert.equal(response.status, 401);
  assert.deepEqual(await response.json(), { error: "unauthorized" });
});

test("standard input and output through pelmora-mcp", async () => {
  const client = new Client({ name: "pelmora-tests", version: "1.0.0" });
  // The SDK passes only a small default environment on: name what the bridge needs.
  const transport = new StdioClientTransport({
    command: requireProgram("PELMORA_MCP_BINARY"),
    args: [],
    env: { PATH: process.env.PATH, PELMORA_MCP_URL: host.url, PELMORA_MCP_TOKEN: token },
    stderr: "pipe",
  });
  await client.connect(transport);
  try {
    await exercise(client);
  } finally {
    await client.close();
  }
});

test("the pelmora executable serves MCP and quits cleanly on SIGTERM", async () => {
  const app = await startServer(requireProgram("PELMORA_APP_BINARY"), "stderr",
    /^pelmora: MCP server at (\S+)$/);
  let ended;
  try {
    const client = await connectHttp(app.url);
    await client.ping();
    const { tools } = await client.listTools();
    assert.ok(Array.isArray(tools));
    await client.close();
  } finally {
    ended = await stopServer(app);
  }
  assert.deepEqual(ended, { code: 0, signal: null });
});

// The core tools as an outside client sees them in the application: listed first, in their
// order, and a small session that makes a project, brings media in, lays out the montage and
// reads it back, then finds the project on disk once the editor has saved it.
test("the core tools drive a session in the application", async () => {
  const { spawnSync } = await import("node:child_process");
  const { readFileSync, existsSync, writeFileSync } = await import("node:fs");
  const app = await startServer(requireProgram("PELMORA_APP_BINARY"), "stderr",
    /^pelmora: MCP server at (\S+)$/);
  try {
    const client = await connectHttp(app.url);
    const { tools } = await client.listTools();
    const names = tools.map((t) => t.name);
    assert.deepEqual(names.slice(0, 39), [
      "get_project", "list_projects", "open_project", "create_project", "switch_workspace",
      "list_media", "import_media", "add_to_timeline", "add_text_clip", "split_at",
      "delete_clips", "update_clip", "adjust_clip", "get_transcript", "keep_segments",
      "remove_silences", "add_captions", "caption_look",
      "generate_image", "generate_video", "generate_voice", "design_add_text", "design_add_image",
      "design_set_background", "render_frame", "export_video", "set_keyframe", "animate",
      "auto_animate", "render_motion", "clear_keyframes", "auto_reframe",
      "detect_beats", "cut_to_beats", "set_canvas", "freeze_frame", "chroma_key",
      "get_brand", "undo"]);
    const update = tools[names.indexOf("update_clip")];
    assert.deepEqual(update.inputSchema.required, ["clip_id"]);
    assert.equal(update.inputSchema.additionalProperties, false);
    assert.match(update.description, /^Changes a clip\. Times in seconds\. transition: fade, /);

    const text = (result) => {
      assert.notEqual(result.isError, true, result.content[0].text);
      return result.content[0].text;
    };
    const call = async (name, args) => text(await client.callTool({ name, arguments: args }));

    const noProject = await client.callTool({ name: "get_project", arguments: {} });
    assert.equal(noProject.isError, true);

    const created = JSON.parse(await call("create_project", { format: "tiktok", name: "MCP session" }));
    assert.equal(created.format, "tiktok");
    assert.deepEqual([created.width, created.height], [1080, 1920]);

    const media = join(app.scratch, "media");
    spawnSync("mkdir", ["-p", media]);
    const picture = join(media, "Dot.png");
    writeFileSync(picture, Buffer.from(
      "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==",
      "base64"));
    const movie = join(media, "Clip.mp4");
    const made = spawnSync("ffmpeg", ["-v", "error", "-f", "lavfi", "-i",
      "testsrc=size=64x48:rate=30", "-t", "1", "-c:v", "libx264", "-preset", "ultrafast",
      "-pix_fmt", "yuv420p", movie]);
    assert.equal(made.status, 0, String(made.stderr));

    const imported = JSON.parse(await call("import_media", { paths: [picture, movie] }));
    assert.deepEqual(imported.map((a) => a.kind), ["image", "video"]);
    assert.equal(imported[1].duration, 1);

    const added = JSON.parse(await call("add_to_timeline", { asset_id: imported[1].id }));
    assert.equal(added.clip_ids.length, 1);
    const title = JSON.parse(await call("add_text_clip", { text: "Hello", position: "top" }));

    const overview = JSON.parse(await call("get_project", {}));
    assert.equal(overview.id, created.id);
    const clips = overview.timeline.tracks.flatMap((t) => t.clips);
    assert.ok(clips.some((c) => c.id === added.clip_ids[0] && c.kind === "Video"));
    assert.ok(clips.some((c) => c.id === title.clip_id && c.text === "Hello"));
    assert.equal(overview.timeline.tracks.find((t) => t.main).clips[0].asset_id, imported[1].id);

    // The editor saves a moment after the last change.
    const file = join(app.scratch, "home", "Projects", `${created.id}.json`);
    let saved;
    for (let i = 0; i < 100 && !saved; i++) {
      if (existsSync(file)) {
        const project = JSON.parse(readFileSync(file, "utf8"));
        const ids = project.timeline.tracks.flatMap((t) => t.clips.map((c) => c.id));
        if (ids.includes(title.clip_id)) saved = project;
      }
      if (!saved) await new Promise((resolve) => setTimeout(resolve, 100));
    }
    assert.ok(saved, "the project file holds the session's clips");
    assert.equal(saved.name, "MCP session");
    await client.close();
  } finally {
    await stopServer(app);
  }
});

// Where export_video may write: a relative path is refused (nothing lands in the folder the
// application was started in), and a name whose extension is not the movie's gets ".mp4" added;
// the answer names the file written, and no other file appears.
test("export_video writes only where an absolute path says, as an MP4", async () => {
  const app = await startServer(requireProgram("PELMORA_APP_BINARY"), "stderr",
    /^pelmora: MCP server at (\S+)$/, {}, [], true);
  try {
    const client = await connectHttp(app.url);
    const call = (name, args) => client.callTool({ name, arguments: args });
    await call("create_project", { format: "tiktok", name: "Paths" });
    await call("add_text_clip", { text: "Short", duration: 0.3 });
    const folder = join(app.scratch, "exports");
    const work = join(app.scratch, "work");

    for (const path of ["movie.mp4", "exports/movie.txt", "./movie", "~nobody/movie.mp4"]) {
      const refused = await call("export_video", { path, resolution: "720p" });
      assert.equal(refused.isError, true, path);
      assert.equal(refused.content[0].text, "Give an absolute path.", path);
    }
    assert.deepEqual(readdirSync(work), []);

    const written = await call("export_video", { path: join(folder, "movie.txt"), resolution: "720p" });
    assert.notEqual(written.isError, true, written.content[0].text);
    assert.deepEqual(JSON.parse(written.content[0].text), { path: join(folder, "movie.txt.mp4") });
    assert.deepEqual(readdirSync(folder), ["movie.txt.mp4"]);
    assert.deepEqual(readdirSync(work), []);
    for (const name of readdirSync(app.scratch))
      assert.ok(["config", "data", "exports", "home", "work"].includes(name), name);
    await client.close();
  } finally {
    await stopServer(app);
  }
});

// A long export started over MCP: quitting stops it at once, and so does its client giving up;
// neither leaves its temporary file, and the movie already at that path stays as it was (a real
// movie: an export replaces nothing else, and would refuse before it began). At 720p: a stop
// waits for the encoder's frames in flight, which a loaded test machine makes slow.
test("a running export stops on SIGTERM and when its client gives up", async () => {
  const { readdirSync, readFileSync, mkdirSync } = await import("node:fs");
  const start = async () => {
    const app = await startServer(requireProgram("PELMORA_APP_BINARY"), "stderr",
      /^pelmora: MCP server at (\S+)$/);
    const client = await connectHttp(app.url);
    const call = async (name, args, options) =>
      client.callTool({ name, arguments: args }, undefined, options);
    await call("create_project", { format: "tiktok", name: "Long" });
    await call("add_text_clip", { text: "A long title", duration: 600 });
    const folder = join(app.scratch, "exports");
    mkdirSync(folder, { recursive: true });
    const movie = join(folder, "Long.mp4");
    const made = spawnSync("ffmpeg", ["-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
      "color=c=green:s=32x32:d=0.2", "-c:v", "libx264", "-pix_fmt", "yuv420p", movie]);
    assert.equal(made.status, 0, String(made.stderr));
    const earlier = readFileSync(movie);
    return { app, client, call, folder, movie, earlier };
  };
  const temporaries = (folder) => readdirSync(folder).filter((name) => name.endsWith(".part"));
  const untilExporting = async (folder) => {
    for (let i = 0; i < 600 && temporaries(folder).length === 0; i++)
      await new Promise((resolve) => setTimeout(resolve, 50));
    assert.equal(temporaries(folder).length, 1, "the export has begun");
  };

  // Quitting: the stopped call is answered within two seconds of SIGTERM, then the process ends
  // cleanly (at exit the sanitizers' leak check would end it by SIGABRT had the call's state
  // been left behind). The exit itself is not timed: under the sanitizers on a loaded machine
  // it alone can take seconds, with or without an export.
  {
    const { app, call, folder, movie, earlier } = await start();
    let answeredAt;
    const exporting = call("export_video", { path: movie, resolution: "720p" })
      .then((result) => { answeredAt = Date.now(); return result; });
    await untilExporting(folder);
    const asked = Date.now();
    app.child.kill("SIGTERM");
    const answer = await exporting;
    assert.equal(answer.isError, true);
    assert.equal(answer.content[0].text, "The export was cancelled.");
    const took = answeredAt - asked;
    assert.ok(took < 2000, `answered ${took} ms after SIGTERM`);
    assert.deepEqual(await app.exited, { code: 0, signal: null }, app.lines.join("\n"));
    assert.deepEqual(temporaries(folder), []);
    assert.deepEqual(readFileSync(movie), earlier);
    rmSync(app.scratch, { recursive: true, force: true });
  }

  // The client gives up (it says notifications/cancelled and closes the request).
  {
    const { app, client, call, folder, movie, earlier } = await start();
    try {
      const abort = new AbortController();
      const exporting = call("export_video", { path: movie, resolution: "720p" }, { signal: abort.signal });
      await untilExporting(folder);
      abort.abort();
      await assert.rejects(exporting);
      for (let i = 0; i < 100 && temporaries(folder).length > 0; i++)
        await new Promise((resolve) => setTimeout(resolve, 50));
      assert.deepEqual(temporaries(folder), []);
      assert.deepEqual(readFileSync(movie), earlier);
      const next = await call("get_project", {});
      assert.notEqual(next.isError, true);
      await client.close();
    } finally {
      await stopServer(app);
    }
  }
});

// The layer tools as an outside client sees them: listed after the core (and study) tools, in
// their own order, and a session that lays a text on a page, reads the layer tree, changes the
// layer and puts an adjustment layer over it.
test("the layer tools read and change a page's layers", async () => {
  const app = await startServer(requireProgram("PELMORA_APP_BINARY"), "stderr",
    /^pelmora: MCP server at (\S+)$/);
  try {
    const client = await connectHttp(app.url);
    const { tools } = await client.listTools();
    const names = tools.map((t) => t.name);
    const first = names.indexOf("get_layer_tree");
    assert.ok(first > names.indexOf("undo"), "after the core tools");
    assert.deepEqual(names.slice(first, first + 17), [
      "get_layer_tree", "group_layers", "ungroup", "set_layer", "move_layer",
      "add_adjustment_layer", "update_adjustment_layer", "add_smart_filter",
      "update_smart_filter", "set_layer_style", "set_layer_mask", "distort_layer",
      "merge_layers", "select_pixels", "use_selection", "add_gradient_layer", "page_document"]);
    const tree = tools[first];
    assert.deepEqual(tree.inputSchema.properties, {});
    assert.deepEqual(tree.inputSchema.required, []);

    const call = async (name, args) => {
      const result = await client.callTool({ name, arguments: args });
      assert.notEqual(result.isError, true, result.content[0].text);
      return result.content[0].text;
    };
    await call("create_project", { format: "post", name: "Layers" });
    const text = JSON.parse(await call("design_add_text", { text: "Hello" }));
    const before = JSON.parse(await call("get_layer_tree", {}));
    assert.equal(before.layers.length, 1);
    assert.equal(before.layers[0].id, text.layer_id);
    assert.equal(before.layers[0].kind, "Text");

    assert.equal(await call("set_layer", { layer_id: text.layer_id, opacity: 0.5, x: 10.9, name: "Title" }),
      '{"clipped":false}');
    const levels = JSON.parse(await call("add_adjustment_layer",
      { kind: "levels", settings: { levels: { in_black: 20 } } }));
    const after = JSON.parse(await call("get_layer_tree", {}));
    assert.deepEqual(after.layers.map((l) => [l.id, l.name, l.kind]), [
      [levels.layer_id, "Levels", "Levels"], [text.layer_id, "Title", "Text"]]);
    assert.equal(after.layers[1].opacity, 0.5);
    assert.equal(after.layers[1].x, 10);

    const refused = await client.callTool({ name: "get_layer_tree", arguments: { page: 1 } });
    assert.equal(refused.isError, true);

    // A picture on the page, a rectangle of it selected and erased.
    const { spawnSync } = await import("node:child_process");
    const picture = join(app.scratch, "Square.png");
    const made = spawnSync("ffmpeg", ["-v", "error", "-f", "lavfi", "-i", "color=c=red:s=64x64",
      "-frames:v", "1", picture]);
    assert.equal(made.status, 0, String(made.stderr));
    const [asset] = JSON.parse(await call("import_media", { paths: [picture] }));
    const image = JSON.parse(await call("design_add_image", { asset_id: asset.id }));
    const selected = JSON.parse(await call("select_pixels",
      { layer_id: image.layer_id, shape: "all" }));
    assert.deepEqual(selected, { selected: true, bounds_source_px: [0, 0, 64, 64] });
    const rect = JSON.parse(await call("select_pixels",
      { layer_id: image.layer_id, shape: "rect", rect: [0, 0, 10000, 10000], mode: "intersect" }));
    assert.equal(rect.selected, true);
    const erased = JSON.parse(await call("use_selection", { action: "erase" }));
    assert.deepEqual(erased, { selection: true, selected_layer: image.layer_id });
    const media = JSON.parse(await call("list_media", { kind: "image" }));
    assert.ok(media.some((m) => m.name === "Erase"));
    await client.close();
  } finally {
    await stopServer(app);
  }
});

// The context tools as an outside client sees them: the last two of the table, the pointing
// context as JSON, and the picture of it as a JPEG the client can decode.
test("the context tools give what the user points at", async () => {
  const app = await startServer(requireProgram("PELMORA_APP_BINARY"), "stderr",
    /^pelmora: MCP server at (\S+)$/);
  try {
    const client = await connectHttp(app.url);
    const { tools } = await client.listTools();
    assert.deepEqual(tools.slice(-2).map((t) => t.name), ["get_context", "view_context"]);
    assert.deepEqual(tools.at(-2).inputSchema.properties, {});
    assert.deepEqual(tools.at(-1).inputSchema.properties, { time: { type: "number" } });
    assert.match(tools.at(-1).description, /^A picture of what the user is pointing at: /);

    const call = async (name, args) => {
      const result = await client.callTool({ name, arguments: args });
      assert.notEqual(result.isError, true, result.content[0].text);
      return result.content;
    };
    await call("create_project", { format: "tiktok", name: "Pointing" });
    await call("switch_workspace", { workspace: "montage" });
    await call("add_text_clip", { text: "Hello", position: "top" });

    const [context] = await call("get_context", {});
    const parsed = JSON.parse(context.text);
    assert.equal(parsed.workspace, "montage");
    // A clip just added is the selection, as it is for a person adding one.
    assert.deepEqual(parsed.selected_clips.map((c) => [c.kind, c.text, c.track, c.start, c.duration]),
      [["Text", "Hello", "text", 0, 3]]);
    assert.deepEqual(parsed.marks, []);
    assert.match(parsed.note, /^Boxes are \[x, y, width, height\]/);

    const refused = await client.callTool({ name: "get_context", arguments: { time: 1 } });
    assert.equal(refused.isError, true);
    assert.match(refused.content[0].text, /Expected: \.$/);

    const wrongTime = await client.callTool({ name: "view_context", arguments: { time: "3" } });
    assert.equal(wrongTime.isError, true);
    assert.equal(wrongTime.content[0].text, 'view_context: time must be a number, not "3".');
    for (const args of [{}, { time: 0.5 }, { time: 3 }]) {
      const [picture] = await call("view_context", args);
      assert.equal(picture.type, "image");
      assert.equal(picture.mimeType, "image/jpeg");
      const bytes = Buffer.from(picture.data, "base64");
      assert.deepEqual([bytes[0], bytes[1]], [0xff, 0xd8]);
      assert.deepEqual([bytes.at(-2), bytes.at(-1)], [0xff, 0xd9]);
    }
    await client.close();
  } finally {
    await stopServer(app);
  }
});

// The motion tools as an outside client sees them: listed after the core tools, in their
// family's order, and a session that titles a montage, flashes it and looks at the frame.
test("the motion tools title and flash a montage", async () => {
  const app = await startServer(requireProgram("PELMORA_APP_BINARY"), "stderr",
    /^pelmora: MCP server at (\S+)$/);
  try {
    const client = await connectHttp(app.url);
    const { tools } = await client.listTools();
    const names = tools.map((t) => t.name);
    const first = names.indexOf("impact");
    assert.ok(first > names.indexOf("undo"), "after the core tools");
    assert.deepEqual(names.slice(first, first + 13), [
      "impact", "music_edit", "track_motion", "check_layout", "echo", "speed_ramp", "add_title",
      "add_shape_clip", "camera", "add_flash", "add_music", "add_overlay", "transform_clip"]);
    const title = tools[first + 6];
    assert.deepEqual(title.inputSchema.required, ["text", "start", "duration"]);
    assert.equal(title.inputSchema.properties.animation.enum.length, 46);
    assert.equal(title.inputSchema.properties.curve.enum.at(-1), "Hold");

    const call = async (name, args) => {
      const result = await client.callTool({ name, arguments: args });
      assert.notEqual(result.isError, true, result.content[0].text);
      return result.content;
    };
    await call("create_project", { format: "tiktok", name: "Motion" });
    const [added] = await call("add_title", { text: "GO", start: 0, duration: 2, size: 0.1 });
    const answer = JSON.parse(added.text);
    assert.equal(answer.lines, 1);
    assert.equal(answer.font_size, 0.1);
    assert.equal(answer.box.length, 4);
    const [flash] = await call("add_flash", { time: 1, duration: 0.2, color: "#FF0000" });
    const flashID = JSON.parse(flash.text).clip_id;

    const overview = JSON.parse((await call("get_project", {}))[0].text);
    const clips = overview.timeline.tracks.flatMap((t) => t.clips);
    assert.ok(clips.some((c) => c.id === answer.clip_id && c.text === "GO"));
    assert.ok(clips.some((c) => c.id === flashID));

    const [picture] = await call("render_frame", { time: 1 });
    assert.equal(picture.type, "image");
    assert.equal(picture.mimeType, "image/jpeg");
    const bytes = Buffer.from(picture.data, "base64");
    assert.deepEqual([bytes[0], bytes[1]], [0xff, 0xd8]);

    // The title animated by a plan, then its motion shown as a contact sheet.
    const [animated] = await call("animate", { clips: [{ clip_id: answer.clip_id,
      in: { preset: "lineReveal", duration: 0.6, curve: "Expo out", intensity: 1, unit: "word",
        order: "forward", overlap: 0.3 },
      out: { preset: "keep", duration: 0, curve: "auto", intensity: 1, unit: "auto",
        order: "auto", overlap: -1 },
      loop: "keep", transition: "keep", transition_duration: 0 }] });
    assert.equal(animated.text, "Animated 1 clip. Use render_motion to look at the result.");
    const [sheet] = await call("render_motion", { clip_ids: [answer.clip_id], frames: 4 });
    assert.equal(sheet.type, "image");
    assert.equal(sheet.mimeType, "image/jpeg");
    // One row of four cells 200 pixels tall under its label band, on the 9:16 canvas.
    assert.deepEqual(jpegSize(Buffer.from(sheet.data, "base64")), { width: 113 * 4, height: 226 });

    const refused = await client.callTool({ name: "add_shape_clip",
      arguments: { kind: "hexagram", start: 0, duration: 1 } });
    assert.equal(refused.isError, true);
    assert.equal(refused.content[0].text, "unknown kind");
    await client.close();
  } finally {
    await stopServer(app);
  }
});

// check_video through the application: listed after the block family, the no-project text,
// counts that add up, findings with their six members, and the sound argument read as a
// Boolean only when it is one.
test("check_video reviews the open montage", async () => {
  const app = await startServer(requireProgram("PELMORA_APP_BINARY"), "stderr",
    /^pelmora: MCP server at (\S+)$/);
  try {
    const client = await connectHttp(app.url);
    const { tools } = await client.listTools();
    const names = tools.map((t) => t.name);
    assert.equal(names.indexOf("check_video"), names.indexOf("add_block") + 1);
    const tool = tools[names.indexOf("check_video")];
    assert.deepEqual(Object.keys(tool.inputSchema.properties), ["sound"]);
    assert.deepEqual(tool.inputSchema.required, []);
    assert.match(tool.description, /\(free, on this computer\)/);

    const refused = await client.callTool({ name: "check_video", arguments: {} });
    assert.equal(refused.isError, true);
    assert.equal(refused.content[0].text, "No project is open. Call create_project or open_project first.");

    const call = async (name, args) => {
      const result = await client.callTool({ name, arguments: args });
      assert.notEqual(result.isError, true, result.content[0].text);
      return JSON.parse(result.content[0].text);
    };
    await call("create_project", { format: "tiktok", name: "Review" });
    await call("add_title", { text: "Words before the picture", start: 0, duration: 3, size: 0.06 });
    await call("add_flash", { time: 1, duration: 0.4, color: "#FFFFFF" });

    const quiet = await call("check_video", { sound: false });
    assert.equal(quiet.to_fix + quiet.to_look_at, quiet.findings.length);
    assert.equal(quiet.to_fix, quiet.findings.filter((f) => f.weight === "fix").length);
    const black = quiet.findings.find((f) => f.kind === "black" && f.time === 0);
    assert.ok(black, JSON.stringify(quiet.findings));
    assert.equal(black.title, "It starts on black for 1.0 s");
    assert.deepEqual(Object.keys(black).sort(), ["clips", "detail", "kind", "time", "title", "weight"]);
    assert.deepEqual(black.clips, []);
    assert.ok(!quiet.findings.some((f) => f.kind === "silent"));

    for (const sound of [true, "no", undefined]) {
      const heard = await call("check_video", sound === undefined ? {} : { sound });
      const silent = heard.findings.find((f) => f.kind === "silent");
      assert.ok(silent, `sound ${sound}: ${JSON.stringify(heard.findings)}`);
      assert.equal(silent.weight, "look");
      assert.equal(silent.title, "This video has no sound");
    }
    await client.close();
  } finally {
    await stopServer(app);
  }
});

// The width and height in a JPEG's frame header.
function jpegSize(bytes) {
  assert.deepEqual([bytes[0], bytes[1]], [0xff, 0xd8], "a JPEG");
  let at = 2;
  while (at + 9 < bytes.length) {
    assert.equal(bytes[at], 0xff, "a marker");
    const marker = bytes[at + 1];
    const length = bytes.readUInt16BE(at + 2);
    if (marker >= 0xc0 && marker <= 0xc2) {
      return { height: bytes.readUInt16BE(at + 5), width: bytes.readUInt16BE(at + 7) };
    }
    at += 2 + length;
  }
  assert.fail("no frame header");
}

// The looking and listening tools as an outside client sees them: the study family opens with
// them, a library picture comes back as a JPEG of its size, and a song's rhythm is read without
// an open project.
test("the study tools show an asset and read a song's rhythm", async () => {
  const app = await startServer(requireProgram("PELMORA_APP_BINARY"), "stderr",
    /^pelmora: MCP server at (\S+)$/);
  try {
    const client = await connectHttp(app.url);
    const { tools } = await client.listTools();
    const names = tools.map((t) => t.name);
    const first = names.indexOf("undo") + 1;
    assert.deepEqual(names.slice(first, first + 6),
      ["study_video", "video_frames", "video_frame", "cut_out_elements", "view_asset",
        "music_rhythm"]);
    assert.deepEqual(tools[first + 2].inputSchema.required, ["time"]);
    assert.match(tools[first + 5].description, /\(free, on this computer\)/);

    const call = async (name, args) => {
      const result = await client.callTool({ name, arguments: args });
      assert.notEqual(result.isError, true, result.content[0].text);
      return result.content;
    };
    const { spawnSync } = await import("node:child_process");
    const make = (args) => {
      const made = spawnSync("ffmpeg", ["-nostdin", "-v", "error", "-y", ...args]);
      assert.equal(made.status, 0, String(made.stderr));
    };
    const picture = join(app.scratch, "Badge.png");
    make(["-f", "lavfi", "-i", "color=c=orange:s=300x180", "-frames:v", "1", picture]);
    const song = join(app.scratch, "Beat.wav");
    make(["-f", "lavfi", "-i",
      "aevalsrc=exprs='if(gte(t,0.2)*lt(mod(t-0.2,0.5),0.005),0.9,0)':s=22050:d=4", song]);

    // Importing makes no project.
    const [asset] = JSON.parse((await call("import_media", { paths: [picture] }))[0].text);
    const [shown] = await call("view_asset", { asset_id: asset.id });
    assert.equal(shown.type, "image");
    assert.equal(shown.mimeType, "image/jpeg");
    assert.deepEqual(jpegSize(Buffer.from(shown.data, "base64")), { width: 300, height: 180 });

    const unknown = await client.callTool({ name: "view_asset",
      arguments: { asset_id: "00000000-0000-0000-0000-000000000000" } });
    assert.equal(unknown.isError, true);
    assert.equal(unknown.content[0].text, "unknown asset_id");

    // A flat picture: nothing to cut out, and the tool says so.
    const flat = await client.callTool({ name: "cut_out_elements", arguments: { path: picture } });
    assert.equal(flat.isError, true);
    assert.equal(flat.content[0].text, "Nothing stands out from the background in that frame.");

    const rhythm = JSON.parse((await call("music_rhythm", { path: song }))[0].text);
    assert.deepEqual(Object.keys(rhythm), ["accents", "bars", "beat_length", "beats", "bpm",
      "drops", "energy", "energy_step"]);
    assert.ok(Math.abs(rhythm.beat_length - 0.5) < 0.005, `beat length ${rhythm.beat_length}`);
    assert.equal(rhythm.energy_step, 0.2);
    assert.ok(rhythm.beats.length >= 6);

    const missing = await client.callTool({ name: "music_rhythm",
      arguments: { path: join(app.scratch, "none.mp3") } });
    assert.equal(missing.isError, true);
    assert.equal(missing.content[0].text, `No file at ${join(app.scratch, "none.mp3")}`);
    const refused = await client.callTool({ name: "get_project", arguments: {} });
    assert.equal(refused.isError, true, "still no project");
    await client.close();
  } finally {
    await stopServer(app);
  }
});

// A picture's RGB bytes, decoded from its JPEG by the ffmpeg tool.
function decodeJpeg(bytes) {
  const { width, height } = jpegSize(bytes);
  const decoded = spawnSync("ffmpeg", ["-nostdin", "-v", "error", "-f", "jpeg_pipe", "-i", "pipe:0",
    "-f", "rawvideo", "-pix_fmt", "rgb24", "pipe:1"], { input: bytes, maxBuffer: 1 << 26 });
  assert.equal(decoded.status, 0, String(decoded.stderr));
  return { width, height, rgb: decoded.stdout };
}

// Pixels of the marked (reddish) label colour in the label band under one cell of a sheet.
function markedInk(sheet, cellWidth, cellHeight, column, row = 0) {
  let count = 0;
  const top = (cellHeight + 20) * row + cellHeight;
  for (let y = top; y < top + 20; y++) {
    for (let x = cellWidth * column; x < cellWidth * (column + 1); x++) {
      const at = (y * sheet.width + x) * 3;
      const [r, g, b] = [sheet.rgb[at], sheet.rgb[at + 1], sheet.rgb[at + 2]];
      if (r > 180 && g < 140 && b > 50) count++;
    }
  }
  return count;
}

// The mean level of a rectangle of a decoded sheet.
function meanLevel(sheet, left, top, width, height) {
  let sum = 0;
  for (let y = top; y < top + height; y++) {
    for (let x = left; x < left + width; x++) {
      const at = (y * sheet.width + x) * 3;
      sum += sheet.rgb[at] + sheet.rgb[at + 1] + sheet.rgb[at + 2];
    }
  }
  return sum / (3 * width * height);
}

// The study of a reference video and its contact sheets as an outside client sees them: the
// study printed once and cached, its cuts marked on the sheets drawn afterwards.
test("the study tools study a reference video and draw its contact sheets", async () => {
  const app = await startServer(requireProgram("PELMORA_APP_BINARY"), "stderr",
    /^pelmora: MCP server at (\S+)$/);
  const printed = [];
  let onPrinted = () => {};
  createInterface({ input: app.child.stdout }).on("line", (line) => {
    printed.push(line);
    onPrinted();
  });
  const printedLine = (pattern) => new Promise((resolve, reject) => {
    const deadline = setTimeout(() => reject(new Error(`no line ${pattern}: ${printed}`)), 30000);
    const look = () => {
      if (printed.some((line) => pattern.test(line))) {
        clearTimeout(deadline);
        resolve();
      }
    };
    onPrinted = look;
    look();
  });
  try {
    const client = await connectHttp(app.url);
    const call = async (name, args) => {
      const result = await client.callTool({ name, arguments: args });
      assert.notEqual(result.isError, true, result.content[0].text);
      return result.content;
    };
    const sheet = async (args) => {
      const [picture] = await call("video_frames", args);
      assert.equal(picture.type, "image");
      assert.equal(picture.mimeType, "image/jpeg");
      return decodeJpeg(Buffer.from(picture.data, "base64"));
    };
    // Three pictures of a second each over a click track at 120 BPM.
    const movie = join(app.scratch, "Reference.mp4");
    const small = "s=160x90:r=30:d=1";
    const made = spawnSync("ffmpeg", ["-nostdin", "-v", "error", "-y",
      "-f", "lavfi", "-i", `smptebars=${small}`, "-f", "lavfi", "-i", `color=c=orange:${small}`,
      "-f", "lavfi", "-i", `rgbtestsrc=${small}`,
      "-f", "lavfi", "-i", "aevalsrc=exprs='if(lt(mod(t,0.5),0.01),0.9,0)':s=44100:d=3",
      "-filter_complex", "[0][1][2]concat=n=3:v=1:a=0[v]", "-map", "[v]", "-map", "3:a",
      "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", movie]);
    assert.equal(made.status, 0, String(made.stderr));

    // Before any study: six cells of 220 (124 + 20 tall), no cut marked.
    const before = await sheet({ path: movie, start: 0, end: 3 });
    assert.deepEqual([before.width, before.height], [1320, 144]);
    assert.equal(markedInk(before, 220, 124, 2), 0);

    const [first] = await call("study_video", { path: movie, read_text: false, elements: false });
    await printedLine(/^STUDY done in \d+\.\d s$/);
    const progress = printed.filter((line) => line.startsWith("STUDY "));
    assert.deepEqual(progress.map((line) => line.replace(/^STUDY \d+\.\d s: /, "")).slice(0, 4),
      ["Reading every frame…", "Finding the cuts…", "Listening to the music…", "Watching the camera…"]);
    const study = JSON.parse(first.text);
    assert.deepEqual(Object.keys(study), ["beats", "bpm", "duration", "energy", "flashes", "fps",
      "height", "rhythm", "shots", "source", "texts", "width"]);
    assert.deepEqual(study.shots.map((shot) => [shot.start, shot.boundary]),
      [[0, "start"], [1, "cut"], [2, "cut"]]);
    assert.equal(study.energy.length, 6, "every fifth of 30 loudness values");
    assert.ok(Math.abs(study.bpm - 120) < 2, `tempo ${study.bpm}`);

    // Again with what the first study read: the cached study, nothing printed.
    const [second] = await call("study_video", { path: movie, read_text: false, elements: false });
    assert.equal(second.text, first.text);
    assert.equal(printed.filter((line) => line.startsWith("STUDY ")).length, progress.length);

    // Now the cuts at 1 s and 2 s are marked ◆, in red.
    const after = await sheet({ path: movie, start: 0, end: 3 });
    assert.ok(markedInk(after, 220, 124, 2) > 20);
    assert.ok(markedInk(after, 220, 124, 4) > 20);
    assert.equal(markedInk(after, 220, 124, 1), 0);
    // Twelve columns asked: ten of 160 (90 + 20 tall), two rows for twelve frames.
    const wide = await sheet({ path: movie, start: 0, end: 3, step: 0.25, columns: 12 });
    assert.deepEqual([wide.width, wide.height], [1600, 220]);
    // Frames past the end stay black under their labels.
    const late = await sheet({ path: movie, start: 2.5, end: 4, step: 0.5 });
    assert.deepEqual([late.width, late.height], [660, 144]);
    assert.ok(meanLevel(late, 20, 20, 180, 80) > 30);
    assert.ok(meanLevel(late, 240, 20, 180, 80) < 2);

    const missing = await client.callTool({ name: "video_frames", arguments: { path: movie, start: 0 } });
    assert.equal(missing.isError, true);
    assert.equal(missing.content[0].text, "video_frames: missing end.");
    const sound = join(app.scratch, "Beat.wav");
    assert.equal(spawnSync("ffmpeg", ["-nostdin", "-v", "error", "-y", "-i", movie, "-vn", sound]).status, 0);
    const refused = await client.callTool({ name: "study_video", arguments: { path: sound } });
    assert.equal(refused.isError, true);
    assert.equal(refused.content[0].text, "This file has no picture.");
    await client.close();
  } finally {
    await stopServer(app);
  }
});

// The montage tools as an outside client sees them: a main track of colour shots laid on the
// beat, a title on it, and the layout check that finds the title in the phone's top zone.
test("the montage tools lay shots on the beat and check the layout", async () => {
  const app = await startServer(requireProgram("PELMORA_APP_BINARY"), "stderr",
    /^pelmora: MCP server at (\S+)$/);
  try {
    const client = await connectHttp(app.url);
    const { tools } = await client.listTools();
    const names = tools.map((t) => t.name);
    assert.equal(names[names.indexOf("music_rhythm") + 1], "beat_sequence");
    assert.equal(names[names.indexOf("add_overlay") + 1], "transform_clip");

    const call = async (name, args) => {
      const result = await client.callTool({ name, arguments: args });
      assert.notEqual(result.isError, true, result.content[0].text);
      return result.content;
    };
    await call("create_project", { format: "tiktok", name: "Beats" });
    const [laid] = await call("beat_sequence", {
      beats: [0.5, 1, 1.5, 2],
      shots: [
        { color: "#101820", beats: 1 },
        { gradient: ["#FF0000", "#0000FF"], beats: 2, transition: "shatter" },
        { color: "#FFFFFF", beats: 1, transition: "fade" },
      ],
    });
    const sequence = JSON.parse(laid.text);
    assert.equal(sequence.clip_ids.length, 3);
    assert.equal(sequence.ends_at, 2.5);
    const overview = JSON.parse((await call("get_project", {}))[0].text);
    const main = overview.timeline.tracks.find((t) => t.clips.some((c) => c.id === sequence.clip_ids[0]));
    assert.deepEqual(main.clips.map((c) => c.id), sequence.clip_ids);
    assert.deepEqual(main.clips.map((c) => c.start), [0, 1, 2]);

    const refused = await client.callTool({ name: "beat_sequence",
      arguments: { beats: [0, 1], shots: [{ color: "#000000", beats: 1 }, { beats: 1 }] } });
    assert.equal(refused.isError, true);
    assert.equal(refused.content[0].text, "shot 2: give an asset_id, a color or a gradient");

    const calm = JSON.parse((await call("check_layout", {}))[0].text);
    assert.deepEqual(calm, { problems: [], texts_checked: 0 });
    const [titled] = await call("add_title", { text: "TOP", start: 0, duration: 2, y: 0.03, size: 0.03 });
    const title = JSON.parse(titled.text);
    const [checked] = await call("check_layout", {});
    const report = JSON.parse(checked.text);
    assert.equal(report.texts_checked, 1);
    assert.equal(report.problems.length, 1);
    assert.equal(report.problems[0].problem, "in the app's UI zone (may be hidden by buttons or captions)");
    assert.deepEqual(report.problems[0].clips, [title.clip_id]);
    assert.deepEqual(report.problems[0].texts, ["TOP"]);
    assert.equal(report.problems[0].box.length, 4);
    const off = JSON.parse((await call("check_layout", { ui_zones: false }))[0].text);
    assert.deepEqual(off.problems, []);
    await client.close();
  } finally {
    await stopServer(app);
  }
});

// The tracking tools as an outside client sees them: auto_reframe among the core tools and
// track_motion after impact; a title follows a square that moves in a movie made by ffmpeg.
test("track_motion makes a title follow a subject and auto_reframe reframes a clip", async () => {
  const app = await startServer(requireProgram("PELMORA_APP_BINARY"), "stderr",
    /^pelmora: MCP server at (\S+)$/);
  try {
    const client = await connectHttp(app.url);
    const { tools } = await client.listTools();
    const names = tools.map((t) => t.name);
    assert.equal(names[names.indexOf("clear_keyframes") + 1], "auto_reframe");
    assert.equal(names[names.indexOf("auto_reframe") + 1], "detect_beats");
    assert.equal(names[names.indexOf("music_edit") + 1], "track_motion");

    const answer = async (name, args) => {
      const result = await client.callTool({ name, arguments: args });
      return { failed: result.isError === true, text: result.content[0].text };
    };
    const call = async (name, args) => {
      const { failed, text } = await answer(name, args);
      assert.equal(failed, false, text);
      return text;
    };
    const refusal = async (name, args) => {
      const { failed, text } = await answer(name, args);
      assert.equal(failed, true, text);
      return text;
    };
    // auto_reframe reads its id before it looks for the project.
    assert.equal(await refusal("auto_reframe", { clip_id: "not an id" }), "unknown clip_id");
    assert.equal(await refusal("auto_reframe", { clip_id: "0F1E2D3C-4B5A-4978-8796-A5B4C3D2E1F0" }),
      "No project is open. Call create_project or open_project first.");

    await call("create_project", { format: "tiktok", name: "Follow" });
    const { spawnSync } = await import("node:child_process");
    const movie = join(app.scratch, "Square.mp4");
    const made = spawnSync("ffmpeg", ["-nostdin", "-v", "error", "-y",
      "-f", "lavfi", "-i", "color=c=0xC8C8C0:s=640x360:r=30:d=3",
      "-f", "lavfi", "-i", "smptebars=s=80x80:r=30",
      "-filter_complex", "[0][1]overlay=x='60+100*t':y=140:shortest=1",
      "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", movie]);
    assert.equal(made.status, 0, String(made.stderr));
    const [asset] = JSON.parse(await call("import_media", { paths: [movie] }));
    const first = JSON.parse(await call("add_to_timeline", { asset_id: asset.id, start: 0 })).clip_ids[0];
    const second = JSON.parse(await call("add_to_timeline", { asset_id: asset.id, start: 3 })).clip_ids[0];
    const title = JSON.parse(await call("add_title", { text: "LOOK", start: 0, duration: 8 })).clip_id;

    assert.equal(await refusal("track_motion", { target_clip_id: "x" }), "unknown target_clip_id");
    // Past the main track's end there is no video under the title.
    assert.equal(await refusal("track_motion", { target_clip_id: title, from: 6.5 }),
      "No video under the target: pass video_clip_id.");
    // Three numbers are no box: the tracker finds the square itself.
    const followed = JSON.parse(await call("track_motion",
      { target_clip_id: title, box: [0.1, 0.2, 0.3], to: 1.5 }));
    assert.equal(followed.keyframes, 23);
    assert.ok(followed.object_seen > 0.9 && followed.object_seen <= 1, JSON.stringify(followed));
    assert.equal(followed.object_seen, Math.round(followed.object_seen * 100) / 100);
    // "from" inside the second shot tracks that shot, from 4 s to its end at 6 s.
    const later = JSON.parse(await call("track_motion",
      { target_clip_id: title, from: 4, box: [(60 + 100) / 640, 140 / 360, 80 / 640, 80 / 360],
        follow_scale: true }));
    assert.equal(later.keyframes, 31);
    const overview = JSON.parse(await call("get_project", {}));
    const clips = overview.timeline.tracks.flatMap((t) => t.clips);
    assert.ok(clips.some((c) => c.id === second));

    assert.equal(await call("auto_reframe", { clip_id: first }), "Reframed.");
    assert.equal(await refusal("auto_reframe", { clip_id: title }), "unknown clip_id");
    assert.equal(await refusal("auto_reframe", { clip_id: "0F1E2D3C-4B5A-4978-8796-A5B4C3D2E1F0" }),
      "unknown clip_id");
    await client.close();
  } finally {
    await stopServer(app);
  }
});

// The block tool as an outside client sees it: published in the block slot, its failures in
// the order of its checks, and blocks added, changed, scaled, timed and placed.
test("add_block adds, changes and places animated blocks", async () => {
  const app = await startServer(requireProgram("PELMORA_APP_BINARY"), "stderr",
    /^pelmora: MCP server at (\S+)$/);
  try {
    const client = await connectHttp(app.url);
    const { tools } = await client.listTools();
    const names = tools.map((t) => t.name);
    assert.ok(names.includes("add_block"));
    assert.equal(names.at(-4), "add_block", "the block slot comes just before the check and context tools");
    assert.equal(names.at(-3), "check_video");
    const tool = tools[names.indexOf("add_block")];
    assert.deepEqual(tool.inputSchema.required, []);
    assert.equal(tool.inputSchema.properties.kind.enum.length, 15);
    assert.equal(tool.inputSchema.properties.kind.enum[10], "follow");
    assert.match(tool.description, /\(kinds underline, boldBlock, cleanBar, colorBlock, darkCard, kicker, maskReveal, sideRule, softPill, stackBars: fields name, role\)/);

    const failure = async (args) => {
      const result = await client.callTool({ name: "add_block", arguments: args });
      assert.equal(result.isError, true, JSON.stringify(args));
      return result.content[0].text;
    };
    const call = async (name, args) => {
      const result = await client.callTool({ name, arguments: args });
      assert.notEqual(result.isError, true, result.content[0].text);
      return result.content[0].text;
    };
    const block = async (args) => JSON.parse(await call("add_block", args));
    const clips = async () =>
      JSON.parse(await call("get_project", {})).timeline.tracks.flatMap((t) => t.clips);

    assert.equal(await failure({ kind: "underline" }),
      "No project is open. Call create_project or open_project first.");
    await call("create_project", { format: "tiktok", name: "Blocks" });

    // Each message, in the order the checks run.
    const kinds = "underline, boldBlock, cleanBar, colorBlock, darkCard, kicker, maskReveal, " +
      "sideRule, softPill, stackBars, follow, notification, comment, countUp, progress";
    const fields = "name, role, handle, button, done, app, title, body, time, count, value, " +
      "prefix, suffix, label";
    assert.equal(await failure({}), `kind is one of: ${kinds}.`);
    assert.equal(await failure({ kind: "nope" }), `kind is one of: ${kinds}.`);
    assert.equal(await failure({ texts: { nick: "x" }, accent: "zz" }),
      `texts: no field called nick. Fields: ${fields}.`);
    assert.equal(await failure({ accent: "zz", image_asset_id: "x" }),
      "accent is a hex colour, like #FF5A36.");
    assert.equal(await failure({ image_asset_id: "x", clip_id: "nope" }),
      "image_asset_id is the id of a picture of the library (list_media).");
    assert.equal(await failure({ image_asset_id: null, kind: "follow" }),
      "image_asset_id is the id of a picture of the library (list_media).");
    assert.equal(await failure({ clip_id: "nope", kind: "follow" }), "No block with this clip_id.");
    assert.equal(await failure({ kind: "underline", texts: { name: "Ada", handle: "@ada" } }),
      "underline has no handle. Its fields: name, role.");
    assert.equal((await clips()).length, 0, "nothing changed before a failure");

    // A number as a text; an accent of another type is ignored.
    const named = await block({ kind: "underline", texts: { name: 42 }, accent: 5, start: 1 });
    let stored = (await clips()).find((c) => c.id === named.clip_id);
    assert.equal(stored.block, "underline");
    assert.equal(stored.texts.name, "42");
    assert.equal(named.start, 1);
    assert.equal(named.duration, 4.8);
    assert.equal(named.frame.length, 4);

    // Changes within the family pass; another family fails.
    const bold = await block({ kind: "boldBlock", texts: { name: "Ada", role: "Maths" }, accent: "#FF5A36" });
    const id = bold.clip_id;
    assert.equal(await failure({ clip_id: id, kind: "follow" }),
      "follow says other things than boldBlock: add it as a new block instead.");
    assert.equal(await failure({ clip_id: id, texts: { handle: "@a" } }),
      "boldBlock has no handle. Its fields: name, role.");
    const changed = await block({ clip_id: id, kind: "underline", texts: { role: "Countess" } });
    assert.equal(changed.clip_id, id);
    stored = (await clips()).find((c) => c.id === id);
    assert.equal(stored.block, "underline");
    assert.deepEqual(stored.texts, { name: "Ada", role: "Countess" });
    assert.equal(stored.name, "Underline");

    // Times on an existing block: never shorter than 0.6 s, never before 0.
    const timed = await block({ clip_id: id, duration: 0.2, start: -3 });
    assert.equal(timed.start, 0);
    assert.equal(timed.duration, 0.6);

    // Scale: at most 4, at least 0.2; the centre is kept.
    const big = await block({ clip_id: id, scale: 10 });
    const small = await block({ clip_id: id, scale: 0 });
    assert.ok(Math.abs(big.frame[2] / small.frame[2] - 20) < 0.2, `${big.frame} ${small.frame}`);
    assert.ok(Math.abs(big.frame[0] + big.frame[2] / 2 - (small.frame[0] + small.frame[2] / 2)) < 0.002);
    // x and y centre it on the canvas.
    const centred = await block({ clip_id: id, x: 0.5, y: 0.5, scale: 1 });
    assert.ok(Math.abs(centred.frame[0] + centred.frame[2] / 2 - 0.5) <= 0.001, `${centred.frame}`);
    assert.ok(Math.abs(centred.frame[1] + centred.frame[3] / 2 - 0.5) <= 0.001, `${centred.frame}`);
    // A place so far away that the frame is not finite: the block stays where it was.
    const stayed = await block({ clip_id: id, x: 1e308, y: 1e308, scale: 4 });
    assert.deepEqual(stayed.frame, centred.frame);

    // Adding with x leaves two entries: the block, then its placing.
    const placed = await block({ kind: "progress", texts: { label: "Done", value: 75 }, x: 0.5, y: 0.3 });
    assert.ok(Math.abs(placed.frame[1] + placed.frame[3] / 2 - 0.3) <= 0.001);
    await call("undo", {});
    stored = (await clips()).find((c) => c.id === placed.clip_id);
    assert.ok(stored, "the first undo takes back the placing only");
    await call("undo", {});
    assert.equal((await clips()).find((c) => c.id === placed.clip_id), undefined);
    await client.close();
  } finally {
    await stopServer(app);
  }
});

// A stand-in for the generation service's queue on 127.0.0.1: every submission completes at
// once with one picture, which it serves. It records the requests.
async function startQueue(picture) {
  const { createServer } = await import("node:http");
  const requests = [];
  const server = createServer((req, res) => {
    let body = "";
    req.on("data", (chunk) => { body += chunk; });
    req.on("end", () => {
      requests.push({ method: req.method, url: req.url, body, key: req.headers.authorization });
      const base = `http://127.0.0.1:${server.address().port}`;
      const json = (value) => {
        res.writeHead(200, { "Content-Type": "application/json" });
        res.end(JSON.stringify(value));
      };
      if (req.method === "POST") {
        json({ request_id: "r1", status_url: `${base}/requests/r1/status`,
               response_url: `${base}/requests/r1` });
      } else if (req.url === "/requests/r1/status") {
        json({ status: "COMPLETED" });
      } else if (req.url === "/requests/r1") {
        json({ images: [{ url: `${base}/files/picture.png` }] });
      } else if (req.url === "/files/picture.png") {
        res.writeHead(200, { "Content-Type": "image/png" });
        res.end(picture);
      } else {
        res.writeHead(404);
        res.end();
      }
    });
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return { server, requests, url: `http://127.0.0.1:${server.address().port}` };
}

// Generation and the sound mix as an outside client sees them: the application starts with a
// generation key in a keyring of its own and the queue's address in PELMORA_FAL_URL; a picture
// comes back as the library's asset array, and a montage's sound is balanced with a report.
test("generate_image and mix_audio through the real client", async () => {
  const picture = Buffer.from(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==",
    "base64");
  const queue = await startQueue(picture);
  // The key goes into the new keyring before the application starts; the shell then becomes
  // the application, whose process number it names first.
  const app = await startServer(requireProgram("PELMORA_WITH_KEYRING"), "stderr",
    /^pelmora: MCP server at (\S+)$/,
    { PELMORA_FAL_URL: queue.url,
      PELMORA_KEYRING_STORE: requireProgram("PELMORA_KEYRING_STORE"),
      PELMORA_APP_BINARY: requireProgram("PELMORA_APP_BINARY") },
    ["sh", "-c",
     'printf %s k-mcp-77 | "$PELMORA_KEYRING_STORE" fal && echo "app pid $$" >&2 && ' +
     'exec "$PELMORA_APP_BINARY"']);
  const pidLine = app.lines.find((line) => line.startsWith("app pid "));
  const pid = Number(pidLine?.slice("app pid ".length));
  try {
    assert.ok(pid > 0, app.lines.join("\n"));
    const client = await connectHttp(app.url);
    const content = async (name, args) => {
      const result = await client.callTool({ name, arguments: args });
      assert.notEqual(result.isError, true, result.content[0].text);
      return result.content[0].text;
    };

    // No project: the picture stays in the library.
    const made = JSON.parse(await content("generate_image", { prompt: "a small red dot" }));
    assert.equal(made.length, 1);
    assert.equal(made[0].kind, "image");
    assert.equal(made[0].is_ai, true);
    assert.equal(made[0].prompt, "a small red dot");
    assert.deepEqual([made[0].width, made[0].height], [1, 1]);
    const submitted = queue.requests.find((r) => r.method === "POST");
    assert.equal(submitted.url, "/fal-ai/nano-banana-2");
    assert.equal(submitted.key, "Key k-mcp-77");
    assert.deepEqual(JSON.parse(submitted.body).aspect_ratio, "1:1");
    const listed = JSON.parse(await content("list_media", {}));
    assert.ok(listed.some((asset) => asset.id === made[0].id));

    // A tone on the timeline, balanced.
    const { spawnSync } = await import("node:child_process");
    const tone = join(app.scratch, "Tone.wav");
    const ffmpeg = spawnSync("ffmpeg", ["-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
      "sine=frequency=440:sample_rate=48000:duration=2", tone]);
    assert.equal(ffmpeg.status, 0, String(ffmpeg.stderr));
    await content("create_project", { format: "tiktok", name: "Mix" });
    const [sound] = JSON.parse(await content("import_media", { paths: [tone] }));
    const { clip_ids: [clipID] } = JSON.parse(await content("add_to_timeline", { asset_id: sound.id }));
    const mixed = JSON.parse(await content("mix_audio", {}));
    assert.equal(mixed.done, "No voice found in this video: nothing to balance.");
    assert.deepEqual(mixed.voices_heard, []);
    assert.equal(mixed.clips.length, 1);
    assert.equal(mixed.clips[0].clip_id, clipID);
    assert.equal(typeof mixed.clips[0].loudness_lufs, "number");
    const set = JSON.parse(await content("mix_audio", { clip_id: clipID, volume: 9, depth_db: 40 }));
    assert.equal(set.done, undefined);
    assert.equal(set.clips[0].volume, 4);
    assert.equal(set.clips[0].depth_db, 24);
    assert.equal(set.clips[0].lower_under_voices, true);
    await client.close();
  } finally {
    // The application ends first; the keyring's session then closes behind it.
    if (pid > 0) {
      process.kill(pid, "SIGTERM");
      await app.exited;
      rmSync(app.scratch, { recursive: true, force: true });
    } else {
      await stopServer(app);
    }
    queue.server.close();
  }
});

// The talk tools as an outside client sees them, directly and through pelmora-mcp: the six
// built ones between the study tools and the layer tools; a file transcribed, saved only where
// a transcript may go, subtitles placed and a translation asked for.
test("the talk tools transcribe, place and translate subtitles", async () => {
  const { spawnSync } = await import("node:child_process");
  const { existsSync, readFileSync, writeFileSync } = await import("node:fs");
  const scratchHome = mkdtempSync(join(tmpdir(), "pelmora-talk-home-"));
  const app = await startServer(requireProgram("PELMORA_APP_BINARY"), "stderr",
    /^pelmora: MCP server at (\S+)$/, { HOME: scratchHome });
  try {
    const client = await connectHttp(app.url);
    const { tools } = await client.listTools();
    const names = tools.map((t) => t.name);
    const first = names.indexOf("transcribe_media");
    assert.deepEqual(names.slice(first - 1, first + 9), ["list_3d", "transcribe_media",
      "import_subtitles", "translate_captions", "decal_video", "replace_image", "script_to_video",
      "talk_analysis", "talk_edit", "get_layer_tree"]);
    assert.deepEqual(tools[first].inputSchema.properties.format.enum,
      ["text", "timed", "srt", "vtt", "json"]);
    assert.deepEqual(tools[first + 2].inputSchema.required, ["language"]);
    assert.match(tools[first].description, /\(free, on this computer, private\)/);

    // The same list through the bridge.
    const bridged = new Client({ name: "pelmora-tests", version: "1.0.0" });
    await bridged.connect(new StdioClientTransport({
      command: requireProgram("PELMORA_MCP_BINARY"),
      args: [],
      env: { PATH: process.env.PATH, PELMORA_MCP_URL: app.url, PELMORA_MCP_TOKEN: token },
      stderr: "pipe",
    }));
    assert.deepEqual((await bridged.listTools()).tools, tools);
    await bridged.close();

    const answer = async (name, args) => {
      const result = await client.callTool({ name, arguments: args });
      return { error: result.isError === true, text: result.content[0].text };
    };
    const noProject = "No project is open. Call create_project or open_project first.";
    assert.deepEqual(await answer("transcribe_media", { format: "SRT", path: "/nowhere.mp4" }),
      { error: true, text: "format is one of text, timed, srt, vtt, json" });
    assert.deepEqual(await answer("transcribe_media", {}), { error: true, text: noProject });
    assert.deepEqual(await answer("import_subtitles", { text: "x" }), { error: true, text: noProject });
    assert.deepEqual(await answer("translate_captions", { language: "fr" }),
      { error: true, text: noProject });
    const pipe = join(app.scratch, "talk.fifo");
    assert.equal(spawnSync("mkfifo", [pipe]).status, 0);
    assert.deepEqual(await answer("transcribe_media", { path: pipe }),
      { error: true, text: `No file at ${pipe}` });

    const raw = "/usr/share/pocketsphinx/test/data/goforward.raw";
    if (existsSync(raw)) {
      const movie = join(app.scratch, "goforward.mp4");
      const made = spawnSync("ffmpeg", ["-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
        "color=c=blue:s=64x64:r=10", "-f", "s16le", "-ar", "16000", "-ac", "1", "-i", raw,
        "-shortest", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", movie]);
      assert.equal(made.status, 0, String(made.stderr));
      const srt = await answer("transcribe_media", { path: movie, format: "srt",
        save_to: "~/Talks/go.srt" });
      assert.equal(srt.error, false, srt.text);
      assert.match(srt.text, /^1\n00:00:0\d,\d{3} --> 00:00:0\d,\d{3}\n.*forward/);
      assert.equal(readFileSync(join(scratchHome, "Talks", "go.srt"), "utf8"), srt.text);
      writeFileSync(join(scratchHome, ".bashrc"), "export KEEP=1\n");
      const refused = await answer("transcribe_media", { path: movie, save_to: "~/.bashrc" });
      assert.deepEqual(refused, { error: true, text: `${join(scratchHome, ".bashrc")} already ` +
        "exists and is not a .txt, .srt, .vtt or .json file." });
      assert.equal(readFileSync(join(scratchHome, ".bashrc"), "utf8"), "export KEEP=1\n");
    }

    assert.equal((await answer("create_project", { format: "tiktok", name: "Talk" })).error, false);
    assert.deepEqual(await answer("import_subtitles", {
      text: "1\n00:00:01,000 --> 00:00:03,000\nThe weather is very nice today.\n\n" +
        "2\n00:00:04,000 --> 00:00:06,000\nThe children are playing in the garden.\n",
      style: "Box" }), { error: false, text: "2 subtitles placed, 2 captions on the timeline." });
    const unknown = await answer("translate_captions", { language: "Klingon" });
    assert.equal(unknown.error, true);
    assert.match(unknown.text, /^language is one of: Arabic, .*, Vietnamese \(or its code\)\.$/);
    const french = await answer("translate_captions", { language: "French" });
    assert.doesNotMatch(french.text, /^language is one of/);
    await client.close();
  } finally {
    await stopServer(app);
    rmSync(scratchHome, { recursive: true, force: true });
  }
});

// talk_analysis and talk_edit in the application: listed after script_to_video; a spoken
// recording under a generated movie heard once for the analysis and the edit (the file is made
// silent in between, so a second hearing would find nothing), and heard again once a trim
// moves the clip's window; lenient options (keep_ids holding a string ignored, a malformed
// screenshot id skipped).
test("talk_analysis and talk_edit cut a spoken clip", async () => {
  const { spawnSync } = await import("node:child_process");
  const { existsSync, readdirSync: list } = await import("node:fs");
  const data = "/usr/share/pocketsphinx/test/data/librivox";
  const app = await startServer(requireProgram("PELMORA_APP_BINARY"), "stderr",
    /^pelmora: MCP server at (\S+)$/);
  try {
    const client = await connectHttp(app.url);
    const { tools } = await client.listTools();
    const names = tools.map((t) => t.name);
    assert.deepEqual(names.slice(names.indexOf("script_to_video"), names.indexOf("script_to_video") + 3),
      ["script_to_video", "talk_analysis", "talk_edit"]);
    assert.deepEqual(tools[names.indexOf("talk_edit")].inputSchema.required, ["clip_id"]);

    const answer = async (name, args) => {
      const result = await client.callTool({ name, arguments: args });
      return { error: result.isError === true, text: result.content[0].text };
    };
    const json = async (name, args) => {
      const result = await answer(name, args);
      assert.equal(result.error, false, result.text);
      return JSON.parse(result.text);
    };
    const noProject = "No project is open. Call create_project or open_project first.";
    assert.deepEqual(await answer("talk_edit", { clip_id: "x" }), { error: true, text: noProject });
    assert.deepEqual(await answer("talk_analysis", { clip_id: "9a0b" }),
      { error: true, text: "unknown clip_id" });
    if (!existsSync(`${data}/sense_and_sensibility_01_austen_64kb-0880.wav`)) return;

    // Three sentences with pauses between them, under a 20 s movie.
    const movie = join(app.scratch, "talk.mp4");
    const made = spawnSync("ffmpeg", ["-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
      "testsrc2=size=180x320:rate=10",
      "-i", `${data}/sense_and_sensibility_01_austen_64kb-0880.wav`,
      "-i", `${data}/sense_and_sensibility_01_austen_64kb-0930.wav`,
      "-i", `${data}/sense_and_sensibility_01_austen_64kb-0890.wav`,
      "-filter_complex", "[1]adelay=1000|1000[a];[2]adelay=6000|6000[b];[3]adelay=11500|11500[c];" +
        "[a][b][c]amix=inputs=3:normalize=0,apad=whole_dur=20[s]",
      "-map", "0:v", "-map", "[s]", "-t", "20", "-c:v", "libx264", "-preset", "ultrafast",
      "-pix_fmt", "yuv420p", "-c:a", "aac", movie]);
    assert.equal(made.status, 0, String(made.stderr));

    await json("create_project", { format: "tiktok", name: "Talk" });
    const [asset] = await json("import_media", { paths: [movie] });
    const first = (await json("add_to_timeline", { asset_id: asset.id })).clip_ids[0];
    const second = (await json("add_to_timeline", { asset_id: asset.id })).clip_ids[0];
    // Windows short of the whole file: the transcript store keeps none of them.
    await json("update_clip", { clip_id: first, trim_in: 0.5, duration: 19.5 });
    await json("update_clip", { clip_id: second, trim_in: 0.5, duration: 19.5 });

    const analysis = await json("talk_analysis", { clip_id: first, language: "en-US" });
    assert.deepEqual(Object.keys(analysis).sort(), ["kept_speech_seconds", "sentences", "speech_seconds"]);
    assert.ok(analysis.sentences.length >= 2, JSON.stringify(analysis));
    assert.ok(analysis.speech_seconds > 3, JSON.stringify(analysis));
    for (const sentence of analysis.sentences) {
      assert.equal(Math.round(sentence.start * 100) / 100, sentence.start);
      assert.equal(typeof sentence.keep, "boolean");
      if ("reason" in sentence) assert.notEqual(sentence.reason, "");
    }
    const heardSecond = await json("talk_analysis", { clip_id: second, language: "en-US" });
    assert.deepEqual(heardSecond.sentences.map((s) => s.text), analysis.sentences.map((s) => s.text));

    // The movie is silent from now on: only the words heard before can cut it.
    const media = join(app.scratch, "home", "Media");
    const file = list(media).find((name) => name.startsWith(asset.id));
    const silent = spawnSync("ffmpeg", ["-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
      "testsrc2=size=180x320:rate=10", "-f", "lavfi", "-i", "anullsrc=r=48000:cl=stereo", "-t", "20",
      "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-f", "mp4",
      join(media, file)]);
    assert.equal(silent.status, 0, String(silent.stderr));

    // Another language changes nothing: the words are kept for the clip.
    assert.deepEqual(await json("talk_analysis", { clip_id: first, language: "fr-FR" }), analysis);
    // A trim moves the second clip's window: it is heard again, and only silence is left.
    await json("update_clip", { clip_id: second, trim_in: 1, duration: 19 });
    const retrimmed = await json("talk_analysis", { clip_id: second, language: "en-US" });
    assert.deepEqual(retrimmed, { kept_speech_seconds: 0, sentences: [], speech_seconds: 0 });
    assert.deepEqual(await answer("talk_edit", { clip_id: second, language: "en-US" }),
      { error: true, text: "Nothing to edit: no speech found in this clip." });

    const edit = await json("talk_edit", { clip_id: first, keep_ids: [0, "1"],
      screenshots: ["not-an-id"], pace: "snappy" });
    assert.deepEqual(Object.keys(edit).sort(), ["designs", "icons_3d", "pieces", "removed",
      "screenshots", "speech_after", "speech_before", "video_after"]);
    assert.ok(edit.pieces >= 2, JSON.stringify(edit));
    assert.deepEqual(edit.screenshots, []);
    assert.ok(!("left out" in edit.removed), "keep_ids holding a string is ignored");
    assert.equal(Math.round(edit.speech_before * 10) / 10, edit.speech_before);
    assert.ok(Math.abs(edit.speech_before - analysis.speech_seconds) < 0.06);
    const overview = await json("get_project", {});
    const clips = overview.timeline.tracks.flatMap((t) => t.clips);
    assert.ok(!clips.some((c) => c.id === first), "the clip was cut into pieces");
    assert.ok(overview.timeline.tracks.some((t) => t.kind === "caption"), JSON.stringify(overview.timeline.tracks.map((t) => t.kind)));
    await client.close();
  } finally {
    await stopServer(app);
  }
});

// script_to_video in the application: listed after replace_image, where in a click
// track it starts (a number, "drop" only as written), the style it falls back on, and the
// summary's keys and rounding.
test("script_to_video makes a video from a few sentences", async () => {
  const { spawnSync } = await import("node:child_process");
  const app = await startServer(requireProgram("PELMORA_APP_BINARY"), "stderr",
    /^pelmora: MCP server at (\S+)$/);
  try {
    const client = await connectHttp(app.url);
    const { tools } = await client.listTools();
    const names = tools.map((t) => t.name);
    assert.equal(names[names.indexOf("replace_image") + 1], "script_to_video");
    const tool = tools.find((t) => t.name === "script_to_video");
    assert.deepEqual(tool.inputSchema.required, ["script"]);
    assert.deepEqual(tool.inputSchema.properties.from, { description: "seconds, or \"drop\"" });
    assert.deepEqual(tool.inputSchema.properties.style.enum, ["hype", "clean", "luxury", "comic"]);

    const answer = async (args) => {
      const result = await client.callTool({ name: "script_to_video", arguments: args });
      return { error: result.isError === true, text: result.content[0].text };
    };
    const json = async (name, args) => {
      const result = await client.callTool({ name, arguments: args });
      assert.notEqual(result.isError, true, result.content[0].text);
      return JSON.parse(result.content[0].text);
    };
    assert.deepEqual(await answer({ script: "Go now." }), { error: true,
      text: "No project is open. Call create_project or open_project first." });
    await json("create_project", { format: "tiktok", name: "Script" });
    assert.deepEqual(await answer({ script: " . " }), { error: true,
      text: "Write a few sentences first." });

    // Two cards of two beats at 118 BPM: 2.034 s, written with one decimal; no tempo.
    const plain = await answer({ script: "Go now. See you.", style: "Neon" });
    assert.equal(plain.text, '{"bpm":null,"cards":2,"duration":2.0,"icons_3d":0}');
    const tracks = async () => (await json("get_project", {})).timeline.tracks;
    const main = (await tracks()).find((t) => t.main);
    assert.deepEqual(main.clips.map((c) => c.name), ["Background"]);
    // An unknown style is hype: upper-cased words.
    const texts = (await tracks()).filter((t) => t.kind === "text").flatMap((t) => t.clips);
    assert.deepEqual(texts.map((c) => c.text).sort(), ["GO NOW", "SEE YOU"]);

    // 20 s of clicks at 128 BPM.
    const song = join(app.scratch, "Clicks.m4a");
    const made = spawnSync("ffmpeg", ["-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
      "aevalsrc=exprs='0.4*gte(t\\,0.25)*lt(mod(t-0.25\\,0.46875)\\,0.005)':s=44100:d=20",
      "-c:a", "aac", song]);
    assert.equal(made.status, 0, String(made.stderr));
    const [clicks] = await json("import_media", { paths: [song] });
    const startFor = async (from) => {
      const summary = await json("script_to_video", { script: "More money now. Love it.",
        song: clicks.id, ...(from === undefined ? {} : { from }) });
      assert.deepEqual(Object.keys(summary).sort(), ["bpm", "cards", "duration", "icons_3d"]);
      assert.ok(Math.abs(summary.bpm - 128) < 1, `tempo ${summary.bpm}`);
      assert.equal(Math.round(summary.bpm * 10) / 10, summary.bpm);
      assert.equal(Math.round(summary.duration * 10) / 10, summary.duration);
      assert.equal(summary.icons_3d, 2);
      const audio = (await tracks()).filter((t) => t.kind === "audio").flatMap((t) => t.clips);
      assert.equal(audio.length, 1);
      return audio[0].trim_in ?? 0;
    };
    assert.equal(await startFor(12), 12);
    assert.equal(await startFor(12.0), 12);
    assert.equal(await startFor("Drop"), 0);
    assert.equal(await startFor("12"), 0);
    assert.equal(await startFor("drop"), 0);
    assert.equal(await startFor(-3), 0);
    assert.equal(await startFor(undefined), 0);
    const dropless = await json("script_to_video", { script: "Go now.", from: "drop" });
    assert.equal(dropless.bpm, null);
    await client.close();
  } finally {
    await stopServer(app);
  }
});

// decal_video and replace_image in the application: listed after translate_captions, a
// reference video of three shots (boxes over plain colours, a tone) studied once and decalled
// with each count of elements, a path that wins over another asset, the timeline left alone
// without a rebuild, and a decal element swapped for another picture in one undo entry.
test("decal_video and replace_image make an editable kit of a video", async () => {
  const app = await startServer(requireProgram("PELMORA_APP_BINARY"), "stderr",
    /^pelmora: MCP server at (\S+)$/);
  try {
    const client = await connectHttp(app.url);
    const { tools } = await client.listTools();
    const names = tools.map((t) => t.name);
    const at = names.indexOf("decal_video");
    assert.deepEqual(names.slice(at - 1, at + 3),
      ["translate_captions", "decal_video", "replace_image", "script_to_video"]);
    assert.deepEqual(tools[at + 1].inputSchema.required, ["clip_id", "asset_id"]);

    const answer = async (name, args) => {
      const result = await client.callTool({ name, arguments: args });
      return { error: result.isError === true, text: result.content[0].text };
    };
    const json = async (name, args) => {
      const result = await answer(name, args);
      assert.equal(result.error, false, result.text);
      return JSON.parse(result.text);
    };
    const make = (args) => {
      const made = spawnSync("ffmpeg", ["-nostdin", "-v", "error", "-y", ...args]);
      assert.equal(made.status, 0, String(made.stderr));
    };
    const noProject = "No project is open. Call create_project or open_project first.";
    assert.deepEqual(await answer("decal_video", {}), { error: true, text: noProject });
    assert.deepEqual(await answer("replace_image", { clip_id: "x", asset_id: "y" }),
      { error: true, text: noProject });

    // Four boxes over a light grey, one over a light beige, two over a light blue, a second
    // each, over a tone.
    const box = (x, y, colour) => `drawbox=x=${x}:y=${y}:w=80:h=80:color=${colour}:t=fill`;
    const shot = (colour, boxes) => ["-f", "lavfi", "-i",
      [`color=c=${colour}:s=360x640:r=30:d=1`, ...boxes].join(",")];
    const kit = join(app.scratch, "Kit.mp4");
    make([...shot("0xCDCDC8", [box(30, 40, "0xC81E1E"), box(250, 40, "0x1E3CC8"),
      box(30, 520, "0x1E963C"), box(250, 520, "0xC81EA0")]),
      ...shot("0xE1D7C3", [box(140, 280, "0x1E3CC8")]),
      ...shot("0xC8D2E1", [box(40, 100, "0xC81E1E"), box(240, 480, "0x1E963C")]),
      "-f", "lavfi", "-i", "sine=frequency=440:duration=3", "-filter_complex",
      "[0:v][1:v][2:v]concat=n=3:v=1:a=0,format=yuv420p[v]", "-map", "[v]", "-map", "3:a",
      "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac", "-shortest", kit]);
    const plain = join(app.scratch, "Plain.mp4");
    make(["-f", "lavfi", "-i", "color=c=gray:s=360x640:r=30:d=1", "-c:v", "libx264",
      "-preset", "ultrafast", "-pix_fmt", "yuv420p", plain]);
    const picture = join(app.scratch, "Sticker.png");
    make(["-f", "lavfi", "-i", "color=c=red:s=200x100", "-frames:v", "1", picture]);

    await json("create_project", { format: "tiktok", name: "Kit" });
    const giveVideo = { error: true, text: "Give a video: asset_id or path." };
    assert.deepEqual(await answer("decal_video", { path: picture }), giveVideo);
    const [plainVideo, sticker] = await json("import_media", { paths: [plain, picture] });
    assert.deepEqual(await answer("decal_video", { asset_id: sticker.id }), giveVideo);

    const tracks = async () => (await json("get_project", {})).timeline.tracks;
    const perShot = (elements) => elements.reduce((counts, e) => {
      counts[e.shot - 1] += 1;
      return counts;
    }, [0, 0, 0]);

    // The path wins over the asset: the kit is studied, cut out and rebuilt, with its sound.
    const nine = await json("decal_video", { asset_id: plainVideo.id, path: kit,
      elements_per_shot: 9 });
    assert.deepEqual(Object.keys(nine).sort(), ["duration", "elements", "shots", "texts"]);
    assert.equal(nine.shots, 3);
    assert.equal(nine.duration, 3);
    // Three of the four boxes of the first shot stand apart: more than the default two.
    const counts = perShot(nine.elements);
    assert.ok(counts[0] >= 3 && counts[0] <= 4, JSON.stringify(counts));
    assert.deepEqual(counts.slice(1), [1, 2]);
    for (const element of nine.elements) {
      assert.match(element.asset_id, /^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$/);
      assert.equal(element.box.length, 4);
      for (const value of element.box) assert.equal(Math.round(value * 1000) / 1000, value);
    }
    const media = await json("list_media", {});
    const byId = new Map(media.map((a) => [a.id, a]));
    assert.deepEqual(nine.elements.slice(0, 2).map((e) => byId.get(e.asset_id).name),
      ["Shot 1 · element 1", "Shot 1 · element 2"]);
    const rebuilt = await tracks();
    const main = rebuilt.find((t) => t.main);
    assert.deepEqual(main.clips.map((c) => c.name), ["Shot 1", "Shot 2", "Shot 3"]);
    const sound = rebuilt.filter((t) => t.kind === "audio").flatMap((t) => t.clips);
    assert.deepEqual(sound.map((c) => c.name), ["Kit"]);
    assert.notEqual(sound[0].asset_id, plainVideo.id);
    const decals = rebuilt.filter((t) => t.kind === "overlay").flatMap((t) => t.clips)
      .filter((c) => c.kind === "Image");
    assert.equal(decals.length, nine.elements.length);

    for (const [count, expected] of [[0, [1, 1, 1]], [2.5, [2, 1, 2]]]) {
      const decal = await json("decal_video", { path: kit, elements_per_shot: count,
        keep_sound: false });
      assert.deepEqual(perShot(decal.elements), expected, `elements_per_shot ${count}`);
      assert.equal(decal.elements[0].shot, 1);
      assert.equal((await tracks()).some((t) => t.kind === "audio"), false);
    }

    // Without a rebuild the timeline stays as it was; the elements still come.
    const before = await tracks();
    const kept = await json("decal_video", { path: kit, elements_per_shot: 1, rebuild: false });
    assert.equal(kept.elements.length, 3);
    assert.deepEqual(await tracks(), before);

    // replace_image: its refusals, then a decal element swapped in one undo entry.
    const element = before.filter((t) => t.kind === "overlay").flatMap((t) => t.clips)
      .find((c) => c.kind === "Image");
    const background = before.find((t) => t.main).clips[0];
    assert.deepEqual(await answer("replace_image", { clip_id: "9a0b", asset_id: sticker.id }),
      { error: true, text: "unknown clip_id" });
    assert.deepEqual(await answer("replace_image", { clip_id: background.id, asset_id: sticker.id }),
      { error: true, text: "That clip isn't a picture." });
    assert.deepEqual(await answer("replace_image", { clip_id: element.id, asset_id: plainVideo.id }),
      { error: true, text: "asset_id must be a library picture" });
    assert.deepEqual(await tracks(), before);
    assert.deepEqual(await answer("replace_image", { clip_id: element.id, asset_id: sticker.id }),
      { error: false, text: "Replaced." });
    const swapped = (await tracks()).flatMap((t) => t.clips).find((c) => c.id === element.id);
    assert.equal(swapped.asset_id, sticker.id);
    assert.equal(swapped.name, "Sticker");
    assert.equal(swapped.start, element.start);
    assert.equal(swapped.duration, element.duration);
    assert.deepEqual(await answer("undo", {}), { error: false, text: "Undone." });
    assert.deepEqual(await tracks(), before);
    await client.close();
  } finally {
    await stopServer(app);
  }
});

// The cutting tools in the application: listed after get_transcript, a trimmed clip re-cut to
// the ranges asked for in their order, and its pauses cut from the words get_transcript heard
// (the file is made silent in between, so a second hearing would find nothing).
test("keep_segments and remove_silences cut a spoken clip", async () => {
  const { spawnSync } = await import("node:child_process");
  const { existsSync, readdirSync: list } = await import("node:fs");
  const speech = "/usr/share/pocketsphinx/test/data/librivox/sense_and_sensibility_01_austen_64kb-0880.wav";
  const app = await startServer(requireProgram("PELMORA_APP_BINARY"), "stderr",
    /^pelmora: MCP server at (\S+)$/);
  try {
    const client = await connectHttp(app.url);
    const names = (await client.listTools()).tools.map((t) => t.name);
    const at = names.indexOf("get_transcript");
    assert.deepEqual(names.slice(at, at + 4),
      ["get_transcript", "keep_segments", "remove_silences", "add_captions"]);

    const answer = async (name, args) => {
      const result = await client.callTool({ name, arguments: args });
      return { error: result.isError === true, text: result.content[0].text };
    };
    const json = async (name, args) => {
      const result = await answer(name, args);
      assert.equal(result.error, false, result.text);
      return JSON.parse(result.text);
    };
    const noProject = "No project is open. Call create_project or open_project first.";
    assert.deepEqual(await answer("keep_segments", { clip_id: "x", segments: [] }),
      { error: true, text: noProject });
    assert.deepEqual(await answer("remove_silences", { clip_id: "x" }), { error: true, text: noProject });

    // "he was not an ill disposed young man" from 14 s of a 20 s movie, when the recording is here.
    const hasSpeech = existsSync(speech);
    const movie = join(app.scratch, "talk.mp4");
    const audio = hasSpeech
      ? ["-i", speech, "-filter_complex", "[1]aresample=48000,pan=stereo|c0=c0|c1=c0,adelay=14000|14000,apad=whole_dur=20[a]"]
      : ["-f", "lavfi", "-i", "anullsrc=r=48000:cl=stereo", "-filter_complex", "[1]anull[a]"];
    const made = spawnSync("ffmpeg", ["-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
      "testsrc=size=64x48:rate=10", ...audio, "-map", "0:v", "-map", "[a]", "-t", "20",
      "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", movie]);
    assert.equal(made.status, 0, String(made.stderr));

    await json("create_project", { format: "tiktok", name: "Cuts" });
    const [asset] = await json("import_media", { paths: [movie] });
    const clipID = (await json("add_to_timeline", { asset_id: asset.id })).clip_ids[0];
    await json("update_clip", { clip_id: clipID, trim_in: 12, duration: 8 });
    const mainClips = async () =>
      (await json("get_project", {})).timeline.tracks.find((t) => t.main).clips
        .map((c) => [c.trim_in, c.duration]);
    assert.deepEqual(await mainClips(), [[12, 8]]);

    assert.deepEqual(await answer("keep_segments", { clip_id: "9a0b", segments: [] }),
      { error: true, text: "unknown clip_id" });
    const cases = [
      [[{ start: 1.5, end: 3 }], [[13.5, 1.5]]],
      [[{ start: 5, end: 6 }, { start: 1, end: 2 }], [[17, 1], [13, 1]]],
      [[{ start: -1, end: 1 }, { start: 7, end: 100 }, { start: 2, end: 5 }, { start: 3, end: 3 }],
        [[12, 1], [19, 1], [14, 3]]],
    ];
    for (const [segments, expected] of cases) {
      const timeline = await json("keep_segments", { clip_id: clipID, segments });
      assert.deepEqual(timeline.tracks.find((t) => t.main).clips.map((c) => [c.trim_in, c.duration]),
        expected, JSON.stringify(segments));
      assert.deepEqual(await mainClips(), expected);
      assert.deepEqual(await answer("undo", {}), { error: false, text: "Undone." });
      assert.deepEqual(await mainClips(), [[12, 8]]);
    }

    if (hasSpeech) {
      const sentences = await json("get_transcript", { clip_id: clipID, language: "en-US" });
      assert.ok(sentences.length > 0);
      assert.ok(Math.abs(sentences[0].start - 2) < 0.35, JSON.stringify(sentences));
      // The movie is silent from now on: only the words heard before can place the cut.
      const media = join(app.scratch, "home", "Media");
      const file = list(media).find((name) => name.startsWith(asset.id));
      assert.ok(file, list(media).join(", "));
      const silent = spawnSync("ffmpeg", ["-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
        "testsrc=size=64x48:rate=10", "-f", "lavfi", "-i", "anullsrc=r=48000:cl=stereo", "-t", "20",
        "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-f", "mp4",
        join(media, file)]);
      assert.equal(silent.status, 0, String(silent.stderr));
      assert.deepEqual(await answer("remove_silences", { clip_id: clipID, language: "en-US" }),
        { error: false, text: "Silences removed." });
      const [[trim, duration]] = await mainClips();
      const first = sentences[0].start, last = sentences[sentences.length - 1].end;
      assert.ok(Math.abs(trim - (12 + first - 0.14)) < 0.02, `${trim} for ${first}`);
      assert.ok(Math.abs(trim + duration - (12 + last + 0.2)) < 0.03, `${duration} for ${last}`);
    }
    await client.close();
  } finally {
    await stopServer(app);
  }
});

// The cut to music as an outside client sees it: listed after impact in the study family, its
// refusals before anything is imported, the main track's own footage when the given ids are
// only sounds, the start in the song read from "from", lenient choices and rounded numbers.
test("music_edit cuts the main track's footage to a song", async () => {
  const app = await startServer(requireProgram("PELMORA_APP_BINARY"), "stderr",
    /^pelmora: MCP server at (\S+)$/);
  try {
    const client = await connectHttp(app.url);
    const names = (await client.listTools()).tools.map((t) => t.name);
    assert.equal(names[names.indexOf("impact") + 1], "music_edit");

    const answer = async (name, args) => {
      const result = await client.callTool({ name, arguments: args });
      return { error: result.isError === true, text: result.content[0].text };
    };
    const json = async (name, args) => {
      const result = await answer(name, args);
      assert.equal(result.error, false, result.text);
      return JSON.parse(result.text);
    };
    const make = (args) => {
      const made = spawnSync("ffmpeg", ["-nostdin", "-v", "error", "-y", ...args]);
      assert.equal(made.status, 0, String(made.stderr));
    };
    // 16 s of clicks every 0.5 s from 0.25 s, loud over a hum from 10 s (the drop); the same
    // clicks without the drop; a 4 s movie; a tone.
    const click = "gte(t\\,0.25)*lt(mod(t-0.25\\,0.5)\\,0.005)";
    const song = join(app.scratch, "Drop.m4a");
    make(["-f", "lavfi", "-i", `aevalsrc=exprs='if(lt(t\\,10)\\,0.3*${click}\\,0.9*${click}+0.3*sin(2*PI*220*t))':s=44100:d=16`,
      "-c:a", "aac", song]);
    const steady = join(app.scratch, "Steady.m4a");
    make(["-f", "lavfi", "-i", `aevalsrc=exprs='0.3*${click}':s=44100:d=16`, "-c:a", "aac", steady]);
    const movie = join(app.scratch, "Shot.mp4");
    make(["-f", "lavfi", "-i", "testsrc2=size=180x320:rate=15", "-t", "4", "-c:v", "libx264",
      "-preset", "ultrafast", "-pix_fmt", "yuv420p", movie]);
    const tone = join(app.scratch, "Tone.wav");
    make(["-f", "lavfi", "-i", "sine=frequency=440:duration=1", tone]);

    await json("create_project", { format: "tiktok", name: "Cut" });
    const library = async () => (await json("list_media", {})).length;
    const giveSong = "Give the song: an asset_id (song) or a file (song_path).";
    const noFootage = "No footage: pass footage asset_ids, or put clips on the main track first.";
    assert.deepEqual(await answer("music_edit", { song: "00000000-0000-0000-0000-000000000000" }),
      { error: true, text: giveSong });
    assert.deepEqual(await answer("music_edit", { song_path: song }), { error: true, text: noFootage });
    assert.equal(await library(), 0, "nothing imported before the refusals");

    const [video, sound, steadySong] = await json("import_media", { paths: [movie, tone, steady] });
    for (let i = 0; i < 3; i++) await json("add_to_timeline", { asset_id: video.id });

    const mainTrack = async () =>
      (await json("get_project", {})).timeline.tracks.find((t) => t.main);
    // Only sounds named: the main track's one video, once, however many clips show it.
    const cut = await json("music_edit", { song_path: song, footage: [sound.id], from: 12.5,
      length: 3, pace: "fast", framing: "Fit", order: "STORY" });
    assert.deepEqual(Object.keys(cut).sort(), ["bpm", "drops", "ends_at", "main_clip_ids", "shots",
      "song_from", "speed_ramps"]);
    assert.equal(cut.song_from, 12.5);
    const main = await mainTrack();
    assert.deepEqual(main.clips.map((c) => c.id), cut.main_clip_ids);
    assert.ok(main.clips.every((c) => c.asset_id === video.id), JSON.stringify(main.clips));
    assert.equal(cut.shots, cut.main_clip_ids.length);
    assert.ok(Math.abs(cut.bpm - 120) < 1.5, `tempo ${cut.bpm}`);
    assert.equal(Math.round(cut.bpm * 10) / 10, cut.bpm);
    assert.equal(Math.round(cut.ends_at * 1000) / 1000, cut.ends_at);
    assert.ok(cut.ends_at <= 3);
    // "fast" is groove, and the same cut as groove named.
    const groove = await json("music_edit", { song_path: song, from: 12.5, length: 3, pace: "groove" });
    assert.equal(groove.shots, cut.shots);
    assert.equal(groove.ends_at, cut.ends_at);
    // song_path is imported on every call.
    assert.equal(await library(), 5);

    const from = async (value, songID) =>
      (await json("music_edit", { song: songID, from: value, length: 2 })).song_from;
    const songID = (await json("list_media", {})).find((a) => a.kind === "audio" && a.name === "Drop").id;
    assert.equal(await from("drop", steadySong.id), 0);
    assert.equal(await from(-3, songID), 0);
    assert.equal(await from("later", songID), 0);
    assert.ok(Math.abs((await from("drop", songID)) - 8.25) < 0.05);

    // The tempo with one decimal, as written.
    const raw = (await answer("music_edit", { song: songID, length: 2 })).text;
    assert.match(raw, /"bpm":\d+\.\d[,}]/);
    await client.close();
  } finally {
    await stopServer(app);
  }
});

// A stand-in for the language model's Messages interface and a web page on 127.0.0.1: every
// POST takes the next queued answer (a carousel written as JSON), GET /article serves a page.
async function startWriter() {
  const { createServer } = await import("node:http");
  const requests = [];
  const answers = [];
  const server = createServer((req, res) => {
    let body = "";
    req.on("data", (chunk) => { body += chunk; });
    req.on("end", () => {
      requests.push({ method: req.method, url: req.url, body, key: req.headers["x-api-key"] });
      if (req.method === "GET" && req.url === "/article") {
        res.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
        res.end("<html><head><title>Night trains of Europe</title></head><body><article>" +
          "<p>Night trains are back across Europe, with new sleeper lines every season.</p>" +
          "<p>Booking early and choosing a couchette keeps the price below a hotel night.</p>" +
          "</article></body></html>");
        return;
      }
      const answer = answers.shift();
      res.writeHead(200, { "Content-Type": "application/json" });
      res.end(JSON.stringify({ content: [{ type: "text", text: JSON.stringify(answer) }],
                               stop_reason: "end_turn" }));
    });
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return { server, requests, answers, url: `http://127.0.0.1:${server.address().port}` };
}

function writtenCarousel(points) {
  return {
    hook: "Travel by night", promise: "Sleep on the way and wake up there",
    points: Array.from({ length: points }, (_, i) => ({ title: `Point ${i + 1}`, text: `Why ${i + 1}.` })),
    call_to_action: "Book your seat", caption: "Trains at night.", hashtags: ["#Train", "night"],
  };
}

// The carousel family as an outside client sees it: listed between the layer tools and the
// sound tool; slides given or written (by the remote model on a loopback Messages server, from
// a topic or a loopback page), checked on one sheet, and written out as pictures that ffprobe
// reads back, with the post's text.
test("the carousel tools make, show and export a carousel", async () => {
  const { existsSync, readFileSync, writeFileSync } = await import("node:fs");
  const writer = await startWriter();
  const app = await startServer(requireProgram("PELMORA_WITH_KEYRING"), "stderr",
    /^pelmora: MCP server at (\S+)$/,
    { PELMORA_ANTHROPIC_URL: writer.url,
      PELMORA_KEYRING_STORE: requireProgram("PELMORA_KEYRING_STORE"),
      PELMORA_APP_BINARY: requireProgram("PELMORA_APP_BINARY"),
      // The on-device writing model is not fetched here: it answers as unavailable.
      HF_HUB_OFFLINE: "1" },
    ["sh", "-c",
     'printf %s sk-carousel | "$PELMORA_KEYRING_STORE" anthropic && echo "app pid $$" >&2 && ' +
     'HOME="$PELMORA_HOME/../user" exec "$PELMORA_APP_BINARY"']);
  const pidLine = app.lines.find((line) => line.startsWith("app pid "));
  const pid = Number(pidLine?.slice("app pid ".length));
  try {
    assert.ok(pid > 0, app.lines.join("\n"));
    const client = await connectHttp(app.url);
    const { tools } = await client.listTools();
    const names = tools.map((t) => t.name);
    const first = names.indexOf("make_carousel");
    assert.deepEqual(names.slice(first, first + 4), ["make_carousel", "view_pages", "export_pages", "mix_audio"]);
    assert.equal(names[first - 1], "open_psd");
    const make = tools[first];
    assert.match(make.description, /writer mac \(the on-device model of this computer, free, a first draft\)/);
    assert.deepEqual(make.inputSchema.properties.look.enum, ["bold", "editorial", "notes", "photo"]);
    assert.deepEqual(make.inputSchema.properties.voice.enum, ["casual", "professional"]);
    assert.deepEqual(make.inputSchema.required, []);
    assert.deepEqual(tools[first + 2].inputSchema.required, ["folder"]);

    const answer = async (name, args) => {
      const result = await client.callTool({ name, arguments: args });
      return { error: result.isError === true, text: result.content[0].text, content: result.content };
    };
    const json = async (name, args) => {
      const result = await answer(name, args);
      assert.equal(result.error, false, result.text);
      return JSON.parse(result.text);
    };
    const failure = (text) => ({ error: true, text });
    const strip = ({ error, text }) => ({ error, text });

    // The error table.
    const noProject = "No project is open. Call create_project or open_project first.";
    const twoSlides = "slides needs at least two slides with a title: the hook and the call to action.";
    assert.deepEqual(strip(await answer("view_pages", {})), failure(noProject));
    assert.deepEqual(strip(await answer("export_pages", { folder: "/tmp" })), failure(noProject));
    assert.deepEqual(strip(await answer("make_carousel", {})),
      failure("Give slides (the best), or a topic or a url for the app to write from."));
    assert.deepEqual(strip(await answer("make_carousel", { slides: [{ title: "Only" }], topic: "Trains" })),
      failure(twoSlides));
    assert.deepEqual(strip(await answer("make_carousel",
      { slides: [{ title: " \t " }, { title: "Real" }], topic: "Trains" })), failure(twoSlides));
    assert.deepEqual(strip(await answer("make_carousel", { topic: "Trains", writer: "Claude" })),
      failure("The on-device writing model isn't available on this computer."));
    assert.equal(writer.requests.length, 0);

    // Written by the remote model: count 1 asks for 3 slides, 25 for 10.
    writer.answers.push(writtenCarousel(1));
    const three = await json("make_carousel", { topic: "Night trains", writer: "claude", count: 1 });
    assert.deepEqual(three.pages, ["Hook", "1 · Point 1", "Call to action"]);
    assert.match(writer.requests.at(-1).body, /Exactly 1 points/);
    assert.equal(writer.requests.at(-1).key, "sk-carousel");
    assert.equal(three.caption, "Trains at night.\n\n#train #night");
    writer.answers.push(writtenCarousel(8));
    const ten = await json("make_carousel", { topic: "Night trains", writer: "claude", count: 25,
      caption: "Mine", hashtags: ["#A b"] });
    assert.equal(ten.pages.length, 10);
    assert.match(writer.requests.at(-1).body, /Exactly 8 points/);
    assert.equal(ten.caption, "Mine\n\n#ab");

    // From a page: its title is the subject and its text the source.
    writer.answers.push(writtenCarousel(4));
    const paged = await json("make_carousel", { url: `${writer.url}/article`, writer: "claude" });
    assert.equal(paged.pages.length, 6);
    const asked = writer.requests.at(-1).body;
    assert.match(asked, /Night trains of Europe/);
    assert.match(asked, /couchette keeps the price below a hotel night/);

    // Slides given; photos of the library, bad ids skipped.
    const media = join(app.scratch, "media");
    mkdirSync(media, { recursive: true });
    const picture = join(media, "Wide.png");
    const clip = join(media, "Clip.mp4");
    for (const [file, input, extra] of [[picture, "testsrc=size=800x400", ["-frames:v", "1"]],
      [clip, "testsrc=size=64x48:rate=30", ["-t", "1", "-pix_fmt", "yuv420p"]]]) {
      const made = spawnSync("ffmpeg", ["-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", input,
        ...extra, file]);
      assert.equal(made.status, 0, String(made.stderr));
    }
    await json("create_project", { format: "tiktok", name: "Media" });
    const [image, video] = await json("import_media", { paths: [picture, clip] });
    const slides = (n) => Array.from({ length: n }, (_, i) => ({ title: `Slide ${i + 1}`, text: "Short text." }));
    const typed = await client.callTool({ name: "make_carousel", arguments: {
      slides: [{ title: "Hook line" }, { title: "Follow", text: 3 }] } });
    assert.equal(typed.isError, true);
    assert.equal(typed.content[0].text, "make_carousel: slides[1].text must be a text, not 3.");
    const given = await json("make_carousel", {
      slides: [{ title: "Hook line", text: "What you get" }, { title: "One point here now" },
        { title: "Follow" }],
      look: "photo", shape: "square", name: "  Given  ", caption: "Hi", hashtags: ["#One", "two"],
      photos: [video.id, "not-an-id", "8E2F43C1-0000-4000-8000-000000000000", image.id] });
    assert.deepEqual(Object.keys(given).sort(), ["caption", "pages", "project_id", "size", "slides"]);
    assert.deepEqual(given.pages, ["Hook", "1 · One point here now", "Call to action"]);
    assert.deepEqual(given.size, [1080, 1080]);
    assert.deepEqual(given.slides, [{ title: "Hook line", text: "What you get" },
      { title: "One point here now", text: "" }, { title: "Follow", text: "" }]);
    assert.equal(given.caption, "Hi\n\n#one #two");
    const saved = JSON.parse(readFileSync(join(app.scratch, "home", "Projects", `${given.project_id}.json`), "utf8"));
    assert.equal(saved.name, "Given");
    assert.deepEqual(saved.social, { caption: "Hi", hashtags: ["one", "two"] });
    assert.ok(existsSync(join(app.scratch, "home", "Projects", `${given.project_id}.jpg`)));
    for (const page of saved.designs) {
      const photo = page.layers.find((l) => l.name === "Photo");
      assert.equal(photo.content.image._0.assetID, image.id);
    }
    // Unknown and wrongly cased choices fall back: bold, portrait.
    const bold = await json("make_carousel", { slides: slides(2), look: "Bold", shape: "story" });
    assert.deepEqual(bold.size, [1080, 1350]);
    const boldFile = JSON.parse(readFileSync(join(app.scratch, "home", "Projects", `${bold.project_id}.json`), "utf8"));
    assert.deepEqual(boldFile.designs[0].layers.map((l) => l.name),
      ["Title", "Text", "Arrow disc", "Arrow", "Progress track", "Progress"]);
    await json("make_carousel", { slides: slides(2), look: "neon" });

    // One sheet of every page: 3 in a row, 5 in two rows of 4, 12 in three rows of 5.
    for (const [count, width, height] of [[3, 1611, 676], [5, 1612, 1006], [12, 1612, 1203]]) {
      await json("make_carousel", { slides: slides(count) });
      const sheet = await answer("view_pages", {});
      assert.equal(sheet.error, false, sheet.text);
      assert.equal(sheet.content[0].mimeType, "image/jpeg");
      assert.deepEqual(jpegSize(Buffer.from(sheet.content[0].data, "base64")), { width, height }, `${count} pages`);
    }

    // The pages out, read back by ffprobe.
    const made = await json("make_carousel", { slides: slides(3), name: "Out/put: here", caption: "Post",
      hashtags: ["x"] });
    assert.ok(made.project_id);
    assert.deepEqual(strip(await answer("export_pages", { folder: "" })),
      failure("folder is the path to write into."));
    assert.deepEqual(strip(await answer("export_pages", { folder: "relative/pages" })),
      failure("Give an absolute path."));
    const probe = (file) => {
      const run = spawnSync("ffprobe", ["-v", "error", "-show_entries", "stream=codec_name,width,height",
        "-of", "json", file]);
      assert.equal(run.status, 0, String(run.stderr));
      return JSON.parse(String(run.stdout)).streams[0];
    };
    const pngFolder = join(app.scratch, "png");
    const png = await json("export_pages", { folder: pngFolder, format: "jpeg" });
    assert.deepEqual(png.files, [1, 2, 3].map((n) => join(pngFolder, `Out-put- here 0${n}.png`))
      .concat([join(pngFolder, "Out-put- here caption.txt")]));
    for (const file of png.files.slice(0, 3))
      assert.deepEqual(probe(file), { codec_name: "png", width: 1080, height: 1350 });
    assert.equal(readFileSync(png.files[3], "utf8"), "Post\n\n#x\n");
    const jpg = await json("export_pages", { folder: "~/Desktop/out", format: "jpg" });
    const home = join(app.scratch, "user", "Desktop", "out");
    assert.equal(jpg.files[0], join(home, "Out-put- here 01.jpg"));
    for (const file of jpg.files.slice(0, 3))
      assert.deepEqual(probe(file), { codec_name: "mjpeg", width: 1080, height: 1350 });
    await client.close();
  } finally {
    if (pid > 0) {
      process.kill(pid, "SIGTERM");
      await app.exited;
      rmSync(app.scratch, { recursive: true, force: true });
    } else {
      await stopServer(app);
    }
    writer.server.close();
  }
});
