export * from "node:fs";
export { default } from "node:fs";

export function globSync() {
  throw new Error("globSync is not available on this version of Node");
}
