// Node 20 lacks fs.globSync, which the conformance suite's bundle imports for its tier-check
// command alone; there, "fs" is given to the bundle with a stand-in that says it is missing.
import fs from "node:fs";
import { register } from "node:module";

if (!fs.globSync) register("./hooks.mjs", import.meta.url);
