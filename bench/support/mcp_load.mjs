// Many MCP clients editing one project at once, each a client of the pinned SDK (tests/mcp) on
// streamable HTTP with its own connection: every client calls update_clip on one of the
// project's text clips, again and again, for the time given. Prints one JSON line: the edits
// answered without error, edits a second, and the latencies' median and 99th percentile.
//
//   node mcp_load.mjs load <url> <token> <clients> <seconds>
//   node mcp_load.mjs peer                   serves the same tool from the SDK's own server
//                                            (prints its URL), the peer of the measurement
//
// PELMORA_MCP_SDK names the folder whose node_modules hold the SDK.
import { createServer } from "node:http";
import { join } from "node:path";
import { pathToFileURL } from "node:url";

const sdkRoot = join(process.env.PELMORA_MCP_SDK ?? ".", "node_modules/@modelcontextprotocol/sdk/dist/esm");
const sdk = async (path) => import(pathToFileURL(join(sdkRoot, path)).href);

const { Client } = await sdk("client/index.js");
const { StreamableHTTPClientTransport } = await sdk("client/streamableHttp.js");

const [mode, ...rest] = process.argv.slice(2);

async function connect(url, token) {
  const client = new Client({ name: "pelmora-load", version: "1.0.0" });
  const transport = new StreamableHTTPClientTransport(new URL(url), {
    requestInit: { headers: { Authorization: `Bearer ${token}` } },
  });
  await client.connect(transport);
  return client;
}

function textOf(result) {
  return (result.content ?? []).map((part) => part.text ?? "").join("");
}

// A project with twenty text clips over a 20 s timeline; answers their ids.
async function prepare(client) {
  await client.callTool({ name: "create_project", arguments: { format: "tiktok", name: "Load" } });
  for (let i = 0; i < 20; ++i) {
    const added = await client.callTool({
      name: "add_text_clip",
      arguments: { text: `Line ${i}`, start: i, duration: 1, position: "center" },
    });
    if (added.isError) throw new Error(`add_text_clip: ${textOf(added)}`);
  }
  const project = JSON.parse(textOf(await client.callTool({ name: "get_project", arguments: {} })));
  const ids = (project.timeline?.tracks ?? []).flatMap((track) => track.clips.map((clip) => clip.id));
  if (ids.length === 0) throw new Error(`no clips in ${JSON.stringify(project).slice(0, 400)}`);
  return [...new Set(ids)];
}

function percentile(sorted, p) {
  if (sorted.length === 0) return 0;
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

async function load(url, token, clients, seconds) {
  const first = await connect(url, token);
  const ids = await prepare(first);
  await first.close();
  // A client that cannot even connect counts as an error, as would any failed call.
  const settled = await Promise.allSettled(Array.from({ length: clients }, () => connect(url, token)));
  const connected = settled.filter((s) => s.status === "fulfilled").map((s) => s.value);
  const latencies = [];
  let errors = settled.length - connected.length;
  const started = performance.now();
  const end = started + seconds * 1000;
  await Promise.all(
    connected.map(async (client, c) => {
      for (let n = 0; performance.now() < end; ++n) {
        const before = performance.now();
        const args = { clip_id: ids[(c + n) % ids.length], opacity: 0.3 + ((c * 7 + n) % 70) / 100 };
        try {
          const result = await client.callTool({ name: "update_clip", arguments: args });
          if (result.isError) ++errors;
          else latencies.push(performance.now() - before);
        } catch (error) {
          ++errors;
          if (errors <= 3) console.error(`update_clip: ${error.cause?.message ?? error.message}`);
        }
      }
    }),
  );
  const elapsed = (performance.now() - started) / 1000;
  await Promise.all(connected.map((client) => client.close().catch(() => {})));
  latencies.sort((a, b) => a - b);
  console.log(
    JSON.stringify({
      clients,
      connected: connected.length,
      edits: latencies.length,
      errors,
      seconds: elapsed,
      editsPerSecond: latencies.length / elapsed,
      p50: percentile(latencies, 50),
      p99: percentile(latencies, 99),
    }),
  );
}

// The SDK's own server, stateless, with the tools the load calls: an in-memory project.
async function peer() {
  const { McpServer } = await sdk("server/mcp.js");
  const { StreamableHTTPServerTransport } = await sdk("server/streamableHttp.js");
  const zod = await import(pathToFileURL(join(process.env.PELMORA_MCP_SDK ?? ".", "node_modules/zod/index.js")).href);
  const z = zod.z ?? zod.default ?? zod;
  const clips = new Map();
  const make = () => {
    const server = new McpServer({ name: "peer", version: "1.0.0" });
    server.tool("create_project", { format: z.string(), name: z.string().optional() }, async () => {
      clips.clear();
      return { content: [{ type: "text", text: "Created" }] };
    });
    server.tool("add_text_clip", { text: z.string(), start: z.number(), duration: z.number(), position: z.string() },
      async (args) => {
        const id = crypto.randomUUID().toUpperCase();
        clips.set(id, { id, kind: "text", ...args, opacity: 1 });
        return { content: [{ type: "text", text: `Added ${id}` }] };
      });
    server.tool("get_project", {}, async () => ({
      content: [{ type: "text", text: JSON.stringify({ timeline: { tracks: [{ clips: [...clips.values()] }] } }) }],
    }));
    server.tool("update_clip", { clip_id: z.string(), opacity: z.number() }, async (args) => {
      const clip = clips.get(args.clip_id);
      if (!clip) return { content: [{ type: "text", text: "No clip" }], isError: true };
      clips.set(args.clip_id, { ...clip, opacity: args.opacity });
      return { content: [{ type: "text", text: "Updated" }] };
    });
    return server;
  };
  const http = createServer(async (request, response) => {
    if (request.method !== "POST") {
      response.writeHead(405).end();
      return;
    }
    const chunks = [];
    for await (const chunk of request) chunks.push(chunk);
    const server = make();
    const transport = new StreamableHTTPServerTransport({ sessionIdGenerator: undefined, enableJsonResponse: true });
    response.on("close", () => {
      transport.close();
      server.close();
    });
    await server.connect(transport);
    await transport.handleRequest(request, response, JSON.parse(Buffer.concat(chunks).toString()));
  });
  http.listen(0, "127.0.0.1", () => console.log(`peer at http://127.0.0.1:${http.address().port}/mcp`));
}

if (mode === "load") {
  const [url, token, clients, seconds] = rest;
  await load(url, token, Number(clients), Number(seconds));
  process.exit(0);
} else if (mode === "peer") {
  await peer();
} else {
  console.error("usage: mcp_load.mjs load <url> <token> <clients> <seconds> | peer");
  process.exit(2);
}
