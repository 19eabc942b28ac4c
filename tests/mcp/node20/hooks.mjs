const standIn = new URL("./fs-with-glob.mjs", import.meta.url).href;

export async function resolve(specifier, context, next) {
  if ((specifier === "fs" || specifier === "node:fs") &&
      context.parentURL?.includes("/@modelcontextprotocol/conformance/"))
    return { url: standIn, shortCircuit: true };
  return next(specifier, context);
}
