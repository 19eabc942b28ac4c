// The official MCP conformance suite against a live Pelmora endpoint: every server scenario
// that applies to what Pelmora declares (tools, no prompts, resources, logging or completion).
// The suite sends no token, so a loopback proxy in front adds it, passing every other header on
// (a Host that names the proxy itself is renamed to the endpoint, as any reverse proxy does).
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { createServer, request } from "node:http";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";

const token = "a1b2c3d4e5f60718293a4b5c6d7e8f90";
const here = fileURLToPath(new URL(".", import.meta.url));
const suite = join(here, "node_modules", "@modelcontextprotocol", "conformance", "dist", "index.js");
// tools-call-error calls a tool Pelmora does not have: its failure must come back as a result
// marked isError, as every failing call does. The other tools-call scenarios need the suite's own
// test tools, and the SSE ones sessions and server-sent streams, which Pelmora does not offer.
const scenarios = ["server-initialize", "ping", "tools-list", "tools-call-error",
  "dns-rebinding-protection"];

let host;
let proxy;
let proxyUrl;

before(async () => {
  const program = process.env.PELMORA_TEST_HOST;
  assert.ok(program, "PELMORA_TEST_HOST names the endpoint program (set by CTest)");
  const scratch = mkdtempSync(join(tmpdir(), "pelmora-conformance-"));
  const child = spawn(program, [], {
    env: {
      PATH: process.env.PATH,
      PELMORA_HOME: join(scratch, "home"),
      XDG_CONFIG_HOME: join(scratch, "config"),
      QT_QPA_PLATFORM: "offscreen",
      PELMORA_MCP_PORT: "0",
      PELMORA_MCP_TOKEN: token,
      ASAN_OPTIONS: process.env.ASAN_OPTIONS ?? "",
    },
    stdio: ["ignore", "pipe", "inherit"],
  });
  const url = await new Promise((resolve, reject) => {
    createInterface({ input: child.stdout }).on("line", (line) => {
      const match = line.match(/^endpoint (\S+)$/);
      if (match) resolve(new URL(match[1]));
    });
    child.on("exit", (code) => reject(new Error(`the endpoint ended (${code})`)));
  });
  host = { child, scratch, url };

  proxy = createServer((incoming, outgoing) => {
    const headers = { ...incoming.headers, authorization: `Bearer ${token}` };
    const own = new Set([`127.0.0.1:${proxy.address().port}`, `localhost:${proxy.address().port}`]);
    if (own.has(headers.host)) headers.host = `${headers.host.split(":")[0]}:${url.port}`;
    const forwarded = request(
      { host: url.hostname, port: url.port, path: incoming.url, method: incoming.method, headers },
      (answer) => {
        outgoing.writeHead(answer.statusCode, answer.headers);
        answer.pipe(outgoing);
      });
    forwarded.on("error", () => outgoing.destroy());
    incoming.pipe(forwarded);
  });
  await new Promise((resolve) => proxy.listen(0, "127.0.0.1", resolve));
  proxyUrl = `http://127.0.0.1:${proxy.address().port}/mcp`;
});

after(async () => {
  proxy?.close();
  if (host) {
    host.child.kill("SIGTERM");
    await new Promise((resolve) => host.child.on("exit", resolve));
    rmSync(host.scratch, { recursive: true, force: true });
  }
});

function runScenario(scenario) {
  const cwd = mkdtempSync(join(tmpdir(), "pelmora-conformance-results-"));
  return new Promise((resolve) => {
    const run = spawn(process.execPath,
      ["--import", join(here, "node20", "register.mjs"), suite, "server", "--url", proxyUrl,
       "--scenario", scenario],
      { cwd, stdio: ["ignore", "pipe", "pipe"] });
    let output = "";
    run.stdout.on("data", (chunk) => { output += chunk; });
    run.stderr.on("data", (chunk) => { output += chunk; });
    run.on("exit", (code) => {
      rmSync(cwd, { recursive: true, force: true });
      resolve({ code, output });
    });
  });
}

for (const scenario of scenarios) {
  test(`conformance: ${scenario}`, async () => {
    const { code, output } = await runScenario(scenario);
    assert.equal(code, 0, output);
  });
}
