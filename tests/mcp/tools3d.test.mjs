// The nine 3D tools through the real MCP endpoint of the application, called by the official
// TypeScript SDK client: each tool's edge cases as a table of calls, the state read back with
// list_3d and from the saved project file, pictures decoded by ffmpeg. Run by CTest, which
// names the application in PELMORA_APP_BINARY.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";

import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StreamableHTTPClientTransport } from "@modelcontextprotocol/sdk/client/streamableHttp.js";

const token = "5a4b3c2d1e0f69788796a5b4c3d2e1f0";
const noProject = "No project is open. Call create_project or open_project first.";

let app;
let client;

before(async () => {
  const program = process.env.PELMORA_APP_BINARY;
  assert.ok(program, "PELMORA_APP_BINARY names the application (set by CTest)");
  const scratch = mkdtempSync(join(tmpdir(), "pelmora-3d-tools-"));
  const child = spawn(program, [], {
    env: {
      PATH: process.env.PATH,
      PELMORA_HOME: join(scratch, "home"),
      XDG_CONFIG_HOME: join(scratch, "config"),
      XDG_DATA_HOME: join(scratch, "data"),
      QT_QPA_PLATFORM: "offscreen",
      PELMORA_MCP_PORT: "0",
      PELMORA_MCP_TOKEN: token,
      ASAN_OPTIONS: process.env.ASAN_OPTIONS ?? "",
    },
    stdio: ["ignore", "pipe", "pipe"],
  });
  const lines = [];
  const exited = new Promise((resolve) => child.on("exit", (code, signal) => resolve({ code, signal })));
  const url = await new Promise((resolve, reject) => {
    createInterface({ input: child.stderr }).on("line", (line) => {
      lines.push(line);
      const match = line.match(/^pelmora: MCP server at (\S+)$/);
      if (match) resolve(match[1]);
    });
    child.on("exit", (code) => reject(new Error(`pelmora ended (${code}): ${lines.join("\n")}`)));
  });
  app = { child, exited, scratch, lines };
  client = new Client({ name: "pelmora-3d-tests", version: "1.0.0" });
  await client.connect(new StreamableHTTPClientTransport(new URL(url), {
    requestInit: { headers: { Authorization: `Bearer ${token}` } },
  }));
});

after(async () => {
  if (client) await client.close();
  if (!app) return;
  app.child.kill("SIGTERM");
  assert.deepEqual(await app.exited, { code: 0, signal: null }, app.lines.join("\n"));
  rmSync(app.scratch, { recursive: true, force: true });
});

async function answer(name, args = {}) {
  const result = await client.callTool({ name, arguments: args });
  const content = result.content[0];
  return { error: result.isError === true, text: content.text, content };
}
async function ok(name, args = {}) {
  const result = await answer(name, args);
  assert.equal(result.error, false, `${name}: ${result.text}`);
  return result;
}
async function json(name, args = {}) {
  return JSON.parse((await ok(name, args)).text);
}
async function fails(name, args, message) {
  const result = await answer(name, args);
  assert.deepEqual({ error: result.error, text: result.text }, { error: true, text: message },
    `${name} ${JSON.stringify(args)}`);
}
const scenes = async () => (await json("list_3d")).scenes;
const sceneNamed = async (id) => (await scenes()).find((s) => s.scene_id === id);
const objectIn = async (sceneID, objectID) =>
  (await sceneNamed(sceneID)).objects.find((o) => o.object_id === objectID);

// The saved project once `ready` holds for it (the editor saves a moment after a change).
async function saved(projectID, ready) {
  const file = join(app.scratch, "home", "Projects", `${projectID}.json`);
  let last;
  for (let i = 0; i < 150; i++) {
    if (existsSync(file)) {
      try {
        last = JSON.parse(readFileSync(file, "utf8"));
        if (ready(last)) return last;
      } catch { /* being replaced */ }
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  assert.fail(`the saved project never matched: ${JSON.stringify(last)?.slice(0, 400)}`);
}
const savedObject = (project, id) =>
  project.scenes.flatMap((s) => s.objects).find((o) => o.id === id);

// A JPEG's size and RGB pixels through ffmpeg.
function decodeJPEG(base64) {
  const file = join(app.scratch, `picture-${Math.random().toString(16).slice(2)}.jpg`);
  writeFileSync(file, Buffer.from(base64, "base64"));
  const probe = spawnSync("ffprobe", ["-v", "error", "-select_streams", "v:0", "-show_entries",
    "stream=width,height", "-of", "csv=p=0", file]);
  const [width, height] = String(probe.stdout).trim().split(",").map(Number);
  const raw = spawnSync("ffmpeg", ["-nostdin", "-v", "error", "-i", file, "-f", "rawvideo",
    "-pix_fmt", "rgb24", "-"], { maxBuffer: 64 * 1024 * 1024 });
  rmSync(file);
  const pixel = (x, y) => {
    const at = (y * width + x) * 3;
    return [raw.stdout[at], raw.stdout[at + 1], raw.stdout[at + 2]];
  };
  return { width, height, pixel };
}

test("every 3D tool needs an open project", async () => {
  const id = "6F1B1D2C-0000-4000-8000-000000000001";
  for (const [name, args] of [
    ["list_3d", {}], ["create_3d_scene", {}], ["set_3d_camera", {}], ["render_3d", {}],
    ["add_3d_object", { kind: "cube" }], ["update_3d_object", { object_id: id }],
    ["set_3d_keyframes", { object_id: id, keyframes: [] }], ["add_3d_to_video", { scene_id: id }],
    ["capture_3d", { from: 0, to: 2 }],
  ]) await fails(name, args, noProject);

  const { tools } = await client.listTools();
  const names = tools.map((t) => t.name);
  const first = names.indexOf("create_3d_scene");
  assert.deepEqual(names.slice(first, first + 9), ["create_3d_scene", "add_3d_object",
    "update_3d_object", "set_3d_keyframes", "set_3d_camera", "render_3d", "add_3d_to_video",
    "capture_3d", "list_3d"]);
  assert.equal(names[first + 9], "transcribe_media");
  const add = tools[first + 1];
  assert.deepEqual(add.inputSchema.required, ["kind"]);
  assert.equal(Object.keys(add.inputSchema.properties).length, 24);
  assert.match(add.description, /^Adds an object to a 3D scene \(scene_id, or the open one\)\. kind: a solid \(cube, roundedCube, sphere, /);
  assert.deepEqual(tools[first + 7].inputSchema.required, ["from", "to"]);
  assert.match(tools[first + 7].description, /then photogrammetry on this computer \(a minute/);
  assert.deepEqual(tools[first].inputSchema.properties.lighting.enum,
    ["studio", "sunset", "neon", "comic", "soft", "dramatic"]);
});

test("create_3d_scene and set_3d_camera", async () => {
  const project = await json("create_project", { format: "square", name: "Scenes" });
  assert.deepEqual(await json("list_3d"), { scenes: [] });

  const one = await json("create_3d_scene");
  assert.deepEqual(Object.keys(one), ["scene_id"]);
  assert.match(one.scene_id, /^[0-9A-F-]{36}$/);
  await json("create_3d_scene", { name: "" });
  const third = await json("create_3d_scene", {});
  const made = await sceneNamed(third.scene_id);
  assert.deepEqual(made, { scene_id: third.scene_id, name: "Scene 3", lighting: "studio",
    duration: 4, camera: { distance: 5.5, yaw: 0, pitch: 8, fov: 32, move: "none" }, objects: [] });
  assert.equal((await scenes())[1].name, "");

  // Clamps, exact enums, a five-digit colour; two undo entries per call.
  for (const [args, expected] of [
    [{ duration: 100 }, { duration: 60 }],
    [{ duration: 0.1 }, { duration: 0.5 }],
    [{ lighting: "Neon" }, { lighting: "studio" }],
    [{ lighting: "neon", camera_move: "orbit" }, { lighting: "neon", move: "orbit" }],
    [{ duration: 1e39 }, { duration: 60 }],
  ]) {
    const { scene_id } = await json("create_3d_scene", args);
    const scene = await sceneNamed(scene_id);
    for (const [key, value] of Object.entries(expected))
      assert.equal(key === "move" ? scene.camera.move : scene[key], value, JSON.stringify(args));
  }
  const count = (await scenes()).length;
  const tinted = await json("create_3d_scene", { background: "#12345", ground_shadow: false });
  await ok("undo");
  assert.equal((await scenes()).length, count + 1);
  await ok("undo");
  assert.equal((await scenes()).length, count);
  const shaded = await json("create_3d_scene", { background: "#12345", ground_shadow: false });
  const file = await saved(project.id, (p) => p.scenes?.some((s) => s.id === shaded.scene_id));
  const stored = file.scenes.find((s) => s.id === shaded.scene_id);
  assert.equal(stored.background, undefined);
  assert.equal(stored.groundShadow, false);
  assert.ok(!file.scenes.some((s) => s.id === tinted.scene_id));

  // The camera: clamps, unrounded values, a summary even with nothing to change.
  const cam = await json("set_3d_camera", { scene_id: one.scene_id, pitch: 120, fov: 2,
    distance: 0, yaw: 720, target: [1, 2], move: "Orbit", background: "#ff0000" });
  assert.deepEqual(cam.camera, { distance: 0.5, yaw: 720, pitch: 85, fov: 8, move: "none" });
  assert.deepEqual((await json("set_3d_camera", { fov: 33.3 })).camera.fov, Math.fround(33.3));
  const plain = await json("set_3d_camera", { scene_id: "not-a-uuid" });
  assert.equal(plain.scene_id, one.scene_id);
  await ok("set_3d_camera", { distance: 9 });
  await ok("undo");
  assert.equal((await sceneNamed(one.scene_id)).camera.distance, 0.5);
  // Numbers past the single-precision range count as absent.
  const big = await json("set_3d_camera", { distance: 1e39, yaw: -1e39, pitch: 1e39 });
  assert.deepEqual(big.camera, { distance: 0.5, yaw: 720, pitch: 85, fov: Math.fround(33.3), move: "none" });
  await fails("set_3d_camera", { scene_id: "6F1B1D2C-0000-4000-8000-0000000000FF" }, "unknown scene_id");

  let background = await saved(project.id, (p) =>
    p.scenes.find((s) => s.id === one.scene_id)?.background?.r === 1);
  assert.deepEqual(background.scenes.find((s) => s.id === one.scene_id).camera.target, [0, 0, 0]);
  await ok("set_3d_camera", { background: "none" });
  await saved(project.id, (p) => p.scenes.find((s) => s.id === one.scene_id).background === undefined);
  await ok("set_3d_camera", { background: "#00ff00" });
  await ok("set_3d_camera", { background: "green-ish" });
  await saved(project.id, (p) => p.scenes.find((s) => s.id === one.scene_id).background === undefined);
  await ok("set_3d_camera", { background: "#00ff00" });
  await fails("set_3d_camera", { background: 5 }, "set_3d_camera: background must be a text, not 5.");
  background = await saved(project.id, (p) =>
    p.scenes.find((s) => s.id === one.scene_id).background?.g === 1);

  // frame_all: a box of ±0.5 at fov 32 backs off to 3.299 on a square canvas; hidden objects
  // and the string "true" change nothing.
  const framed = await json("create_3d_scene", {});
  const cube = await json("add_3d_object", { scene_id: framed.scene_id, kind: "cube", scale: 1 });
  assert.equal((await json("set_3d_camera", { frame_all: "true" })).camera.distance, 5.5);
  const fit = await json("set_3d_camera", { frame_all: true });
  assert.ok(Math.abs(fit.camera.distance - 3.299) < 0.001, String(fit.camera.distance));
  await ok("update_3d_object", { object_id: cube.object_id, hidden: true });
  await ok("set_3d_camera", { distance: 7 });
  assert.equal((await json("set_3d_camera", { frame_all: true })).camera.distance, 7);
  // Undoing that call's Camera entry, then the one before it, brings back the framed camera:
  // the call made no Frame everything entry.
  await ok("undo");
  await ok("undo");
  assert.ok(Math.abs((await sceneNamed(framed.scene_id)).camera.distance - 3.299) < 0.001);

  const tall = await json("create_project", { format: "tiktok", name: "Tall" });
  await json("add_3d_object", { kind: "cube", scale: 1 });
  const portrait = await json("set_3d_camera", { frame_all: true });
  assert.ok(Math.abs(portrait.camera.distance - 5.711) < 0.001, String(portrait.camera.distance));
  assert.ok(tall.id);
});

test("add_3d_object, update_3d_object and set_3d_keyframes", async () => {
  const project = await json("create_project", { format: "square", name: "Objects" });
  const media = join(app.scratch, "media");
  spawnSync("mkdir", ["-p", media]);
  const picture = join(media, "Dot.png");
  writeFileSync(picture, Buffer.from(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==",
    "base64"));
  const movie = join(media, "Clip.mp4");
  const made = spawnSync("ffmpeg", ["-nostdin", "-v", "error", "-f", "lavfi", "-i",
    "testsrc=size=64x48:rate=30", "-t", "1", "-c:v", "libx264", "-preset", "ultrafast",
    "-pix_fmt", "yuv420p", movie]);
  assert.equal(made.status, 0, String(made.stderr));
  const [image, video] = await json("import_media", { paths: [picture, movie] });

  const shapes = "cube, roundedCube, sphere, torus, cylinder, cone, capsule, plane, gem, coin, " +
    "star, heart, crown, ring, pill, arrow";
  for (const [args, message] of [
    [{ kind: 5 }, "add_3d_object: kind must be a text, not 5."],
    [{ kind: "Cube" }, `unknown kind Cube: use a solid (${shapes}), text, inflate, extrude or model`],
    [{ kind: "text", text: "" }, "text: give the text"],
    [{ kind: "extrude", asset_id: video.id }, "extrude: give the asset_id of a library picture (a cut-out works best)"],
    [{ kind: "inflate" }, "inflate: give the asset_id of a library picture (a cut-out works best)"],
    [{ kind: "model", asset_id: image.id }, "model: give the asset_id of an imported 3D model (import_media a .usdz/.obj/.stl/.ply)"],
    [{ kind: "cube", scene_id: "6F1B1D2C-0000-4000-8000-0000000000FF" }, "unknown scene_id"],
  ]) await fails("add_3d_object", args, message);
  await fails("add_3d_object", {}, "add_3d_object: missing kind.");
  // The failures after the scene was chosen left the scene that was made for them.
  const [scene] = await scenes();
  assert.equal(scene.objects.length, 0);

  // Two undo entries per add.
  const first = await json("add_3d_object", { kind: "cube", scene_id: "not-a-uuid" });
  assert.match(first.object_id, /^[0-9A-F-]{36}$/);
  const cubeObject = await objectIn(scene.scene_id, first.object_id);
  assert.deepEqual(cubeObject, { object_id: first.object_id, name: "Cube", mesh: "Cube",
    material: "plastic", position: [0, 0, 0], rotation: [0, 0, 0], scale: [1.58, 1.58, 1.58],
    motions: [] });
  await ok("add_3d_object", { kind: "sphere", name: "Ball" });
  await ok("undo");
  assert.equal((await scenes())[0].objects.length, 2);
  await ok("undo");
  assert.equal((await scenes())[0].objects.length, 1);

  // The shared properties, through update_3d_object.
  const id = first.object_id;
  const update = (args) => ok("update_3d_object", { object_id: id, ...args });
  const object = () => objectIn(scene.scene_id, id);
  for (const [args, key, value] of [
    [{ position: [1, 2] }, "position", [0, 0, 0]],
    [{ position: [1, 2, 3, 4] }, "position", [0, 0, 0]],
    [{ position: [1.005, 2.125, -0.125] }, "position", [1, 2.13, -0.13]],
    [{ position: [1e39, 0, 0] }, "position", [1, 2.13, -0.13]],
    [{ scale: 2 }, "scale", [2, 2, 2]],
    [{ scale: [1, 2, 3] }, "scale", [1, 2, 3]],
    [{ scale: "2" }, "scale", [1, 2, 3]],
    [{ scale: 1e39 }, "scale", [1, 2, 3]],
    [{ size: 0.5, scale: 3, position: [0, 0, 0] }, "scale", [1.58, 1.58, 1.58]],
    [{ size: 10 }, "scale", [9.46, 9.46, 9.46]],
    [{ size: 0 }, "scale", [0.06, 0.06, 0.06]],
    [{ rotation: [0, 45, 0] }, "rotation", [0, 45, 0]],
    [{ motions: ["spin", "Spin", "orbit"] }, "motions", ["spin", "orbit"]],
    [{ motions: [] }, "motions", []],
    [{ name: "" }, "name", "Cube"],
    [{ name: "Box" }, "name", "Box"],
    [{ material: "gold", color: "#ff0000" }, "material", "gold"],
    [{ material: "brass", color: "#00ff00" }, "material", "gold"],
  ]) {
    assert.equal((await ok("update_3d_object", { object_id: id, ...args })).text, "Updated.");
    assert.deepEqual((await object())[key], value, JSON.stringify(args));
  }
  await update({ glow: 5, opacity: 0, metallic: -1, roughness: 2, toon: true, outline: true,
    outline_color: "#0000ff", motion_speed: 2.5, motion_amount: 1e39 });
  const stored = savedObject(await saved(project.id, (p) =>
    savedObject(p, id)?.material?.emission === 3), id);
  const { opacity, ...material } = stored.material;
  assert.deepEqual(material, { look: "gold", color: { r: 0, g: 1, b: 0, a: 1 },
    metallic: 0, roughness: 1, emission: 3, toon: true });
  assert.ok(Math.abs(opacity - 0.05) < 1e-6, String(opacity));
  assert.equal(stored.outline, true);
  assert.deepEqual(stored.outlineColor, { r: 0, g: 0, b: 1, a: 1 });
  assert.equal(stored.motionSpeed, 2.5);
  assert.equal(stored.motionAmount, 1);

  // Text: the words change, the font and depth stay; "text" on a cube is ignored.
  const words = await json("add_3d_object", { kind: "text", text: "Hi" });
  const wordsObject = await objectIn(scene.scene_id, words.object_id);
  assert.equal(wordsObject.name, "\u201cHi\u201d");
  await update({ text: "Ignored", rotation: [0, 0, 10] });
  assert.equal((await object()).name, "Box");
  await ok("update_3d_object", { object_id: words.object_id, text: "Bye" });
  const textMesh = savedObject(await saved(project.id, (p) =>
    savedObject(p, words.object_id)?.mesh?.text?._0 === "Bye"), words.object_id).mesh.text;
  assert.deepEqual({ ...textMesh, depth: Math.round(textMesh.depth * 1e6) / 1e6 },
    { _0: "Bye", font: "Avenir Next Heavy", depth: 0.3 });
  const puffy = await json("add_3d_object", { kind: "inflate", asset_id: image.id });
  const slab = await json("add_3d_object", { kind: "extrude", asset_id: image.id });
  const pictures = await saved(project.id, (p) => savedObject(p, slab.object_id));
  assert.equal(savedObject(pictures, puffy.object_id).mesh.inflate.depth, 0.5);
  assert.ok(Math.abs(savedObject(pictures, slab.object_id).mesh.extrude.depth - 0.12) < 1e-6);

  // Keyframes: elements without a time are dropped; curves by exact name; an element that is no
  // object is refused by its place.
  await update({ position: [0.5, 0, 0], scale: 1, rotation: [0, 0, 0] });
  await fails("set_3d_keyframes", { object_id: id, keyframes: [{ time: 0.5 }, 7] },
    "set_3d_keyframes: keyframes[1] must be an object, not 7.");
  for (const [keyframes, text] of [
    [[{ time: 0 }, { position: [1, 1, 1] }, { time: 1, position: [2, 0, 0], curve: "Expo out" }], "2 keyframes."],
    [[{ time: 0.5, curve: "expo out", scale: 2 }], "1 keyframes."],
    [[], "0 keyframes."],
  ]) {
    assert.equal((await ok("set_3d_keyframes", { object_id: id, keyframes })).text, text);
    if (text === "2 keyframes.") {
      const keyed = savedObject(await saved(project.id, (p) =>
        savedObject(p, id)?.keyframes?.length === 2), id).keyframes;
      assert.deepEqual(keyed[0], { time: 0, position: [0.5, 0, 0], rotation: [0, 0, 0], scale: [1, 1, 1] });
      assert.deepEqual(keyed[1].curve, { bezier: { x1: 0.16, y1: 1, x2: 0.3, y2: 1 } });
    }
    if (text === "1 keyframes.") {
      const keyed = savedObject(await saved(project.id, (p) =>
        savedObject(p, id)?.keyframes?.length === 1), id).keyframes;
      assert.equal(keyed[0].curve, undefined);
      assert.deepEqual(keyed[0].scale, [2, 2, 2]);
    }
  }
  await saved(project.id, (p) => savedObject(p, id) && savedObject(p, id).keyframes === undefined);

  // Unknown objects; an object of another scene is found and its scene becomes current.
  for (const object_id of ["nope", "6F1B1D2C-0000-4000-8000-0000000000FF"]) {
    await fails("update_3d_object", { object_id }, "unknown object_id");
    await fails("set_3d_keyframes", { object_id, keyframes: [] }, "unknown object_id");
  }
  const other = await json("create_3d_scene", { name: "Other" });
  assert.equal((await ok("update_3d_object", { object_id: id, name: "Found" })).text, "Updated.");
  const joined = await json("add_3d_object", { kind: "cone" });
  assert.ok((await sceneNamed(scene.scene_id)).objects.some((o) => o.object_id === joined.object_id));
  assert.equal((await sceneNamed(other.scene_id)).objects.length, 0);

  // Delete wins over every other argument.
  assert.equal((await ok("update_3d_object", { object_id: id, delete: true, name: "Kept?" })).text, "Deleted.");
  assert.ok(!(await sceneNamed(scene.scene_id)).objects.some((o) => o.object_id === id));
  await ok("undo");
  assert.equal((await object()).name, "Found");
});

test("render_3d, add_3d_to_video and capture_3d", async () => {
  const project = await json("create_project", { format: "tiktok", name: "Pictures" });
  const { scene_id } = await json("create_3d_scene", { duration: 4 });
  const { object_id } = await json("add_3d_object", { kind: "cube", motions: ["spin"],
    material: "gold", size: 0.3 });

  // One picture 405 × 720; the checkerboard around the object, the object in the middle.
  const single = await ok("render_3d");
  assert.equal(single.content.type, "image");
  assert.equal(single.content.mimeType, "image/jpeg");
  const picture = decodeJPEG(single.content.data);
  assert.deepEqual([picture.width, picture.height], [405, 720]);
  // Cells of min(405, 720) / 24 ≈ 16.9 px: grey 0.62 then 0.82 along the top row.
  const [a] = picture.pixel(4, 4);
  const [b] = picture.pixel(4 + 17, 4);
  assert.ok(Math.abs(a - 158) <= 6 && Math.abs(b - 209) <= 6, `${a} ${b}`);
  const [r, g, bl] = picture.pixel(202, 360);
  assert.ok(r > bl + 40 && g > bl, `gold in the middle: ${r} ${g} ${bl}`);

  // No time: min(duration · 0.35, 1.2), the same picture as at 1.2 s (0.7 s for 2 s).
  assert.equal((await ok("render_3d", { time: 1.2 })).content.data, single.content.data);
  assert.notEqual((await ok("render_3d", { time: 0 })).content.data, single.content.data);
  assert.equal((await ok("render_3d", { times: [1.2, "x"] })).content.data,
    (await ok("render_3d", { time: 1.2 })).content.data);
  await ok("set_3d_camera", { duration: 2 });
  assert.equal((await ok("render_3d")).content.data, (await ok("render_3d", { time: 0.7 })).content.data);

  const strip = decodeJPEG((await ok("render_3d", { times: [0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9] })).content.data);
  assert.deepEqual([strip.width, strip.height], [8 * 405, 720]);
  await fails("render_3d", { times: [] }, "Couldn't render the scene (no GPU?)");
  await fails("render_3d", { scene_id: "6F1B1D2C-0000-4000-8000-0000000000FF" }, "unknown scene_id");

  // add_3d_to_video: a smaller frame centred where asked, clamped times, unknown animations.
  for (const [args, message] of [
    [{ scene_id: "nope" }, "unknown scene_id"],
    [{ scene_id: "6F1B1D2C-0000-4000-8000-0000000000FF" }, "unknown scene_id"],
  ]) await fails("add_3d_to_video", args, message);
  await fails("add_3d_to_video", {}, "add_3d_to_video: missing scene_id.");
  const small = await json("add_3d_to_video", { scene_id, width: 0.5, duration: 0.1, start: -3,
    animation: "nothing", animation_out: "fade", in_duration: 0.4 });
  assert.match(small.clip_id, /^[0-9A-F-]{36}$/);
  const full = await json("add_3d_to_video", { scene_id, x: 0.25, start: 1 });
  const whole = await json("add_3d_to_video", { scene_id, above_camera: true });
  const file = await saved(project.id, (p) =>
    p.timeline.tracks.some((t) => t.clips.some((c) => c.id === whole.clip_id)));
  const clips = file.timeline.tracks.flatMap((t) => t.clips.map((c) => ({ ...c, kind: t.kind })));
  const first = clips.find((c) => c.id === small.clip_id);
  assert.deepEqual(first.layer.frame, [[270, 480], [540, 960]]);
  assert.equal(first.start, 0);
  assert.equal(first.duration, 0.2);
  assert.equal(first.kind, "overlay");
  assert.equal(first.motionIn ?? "none", "none");
  assert.equal(first.motionOut, "fade");
  assert.equal(first.motionInDuration, 0.4);
  assert.equal(first.layer.name, "Scene 1");
  const second = clips.find((c) => c.id === full.clip_id);
  assert.deepEqual(second.layer.frame, [[-270, 0], [1080, 1920]]);
  assert.equal(second.duration, 2);
  assert.deepEqual(clips.find((c) => c.id === whole.clip_id).layer.frame, [[0, 0], [1080, 1920]]);

  // capture_3d: the file, then the span, then the computer's answer on a film of one flat
  // colour (nothing to match); nothing imported.
  const before = (await json("list_media")).length;
  const movie = join(app.scratch, "Turn.mp4");
  const made = spawnSync("ffmpeg", ["-nostdin", "-v", "error", "-f", "lavfi", "-i",
    "color=c=0x336699:size=64x48:rate=30", "-t", "3", "-c:v", "libx264", "-preset", "ultrafast",
    "-pix_fmt", "yuv420p", movie]);
  const answer = spawnSync("sh", ["-c", "command -v colmap"]).status === 0
    ? "Not enough of the object could be matched between frames."
    : "3D capture isn't available on this computer.";
  assert.equal(made.status, 0, String(made.stderr));
  const missing = join(app.scratch, "missing.mp4");
  for (const [args, message] of [
    [{ path: missing, from: 0, to: 2 }, `No file at ${missing}`],
    [{ from: 0, to: 2 }, "Give a path to a file or an asset_id from list_media."],
    [{ asset_id: "6F1B1D2C-0000-4000-8000-0000000000FF", from: 0, to: 2 }, "Give a path to a file or an asset_id from list_media."],
    [{ path: movie, from: 2, to: 2.4 }, "Give the span where the object turns: from and to, at least half a second apart."],
    [{ path: movie, from: "0", to: 0.4 }, 'capture_3d: from must be a number, not "0".'],
    [{ path: movie, from: 0, to: 2.9, frames: 30, detail: "medium" }, answer],
    [{ path: movie, from: 0, to: 2.9, frames: 5, detail: "ultra", add_to_scene: false }, answer],
  ]) await fails("capture_3d", args, message);
  assert.equal((await json("list_media")).length, before);
  assert.equal((await sceneNamed(scene_id)).objects.length, 1);
  assert.ok(object_id);
});
