// Reads a Photoshop file with ag-psd and prints its type layers as JSON, for the writer's tests:
//   node read_text.mjs <file.psd>
// Each type layer: name, text, font name, font size, justification and the layer effects' kinds.
import { readFileSync } from 'node:fs';
import { readPsd } from 'ag-psd';

const psd = readPsd(readFileSync(process.argv[2]), {
  skipLayerImageData: true, skipCompositeImageData: true, skipThumbnail: true,
});
const layers = [];
const walk = (children) => {
  for (const layer of children ?? []) {
    if (layer.children) walk(layer.children);
    const entry = { name: layer.name };
    if (layer.text) {
      entry.text = layer.text.text;
      entry.font = layer.text.style?.font?.name ?? null;
      entry.fontSize = layer.text.style?.fontSize ?? null;
      entry.justification = layer.text.paragraphStyle?.justification ?? null;
    }
    if (layer.effects) entry.effects = Object.keys(layer.effects).filter((k) => k !== 'scale' && k !== 'disabled').sort();
    layers.push(entry);
  }
};
walk(psd.children);
process.stdout.write(JSON.stringify({ width: psd.width, height: psd.height, layers }));
