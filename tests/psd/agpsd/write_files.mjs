// Writes Photoshop files with ag-psd for the reader's tests: node write_files.mjs <folder>.
//   effects.psd: one layer with every layer-style kind, and one with two drop shadows and the
//                master switch off;
//   text.psd:    type layers in an installed face, a missing one, and kinds live text refuses.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { writePsdBuffer } from 'ag-psd';

const folder = process.argv[2];
const px = (value) => ({ units: 'Pixels', value });
const pixels = (width, height) => {
  const data = new Uint8ClampedArray(width * height * 4);
  for (let i = 0; i < data.length; i += 4) data.set([200, 30, 60, 255], i);
  return { width, height, data };
};
const layer = (name, extra) => ({ name, top: 10, left: 10, bottom: 30, right: 40, imageData: pixels(30, 20), ...extra });
const gradient = {
  name: 'Two', type: 'solid', smoothness: 4096,
  colorStops: [{ color: { r: 255, g: 0, b: 0 }, location: 0, midpoint: 0.25 },
               { color: { r: 0, g: 0, b: 255 }, location: 1, midpoint: 0.5 }],
  opacityStops: [{ opacity: 1, location: 0, midpoint: 0.5 }, { opacity: 1, location: 1, midpoint: 0.5 }],
};

const every = {
  dropShadow: [{ enabled: true, size: px(8), angle: 90, distance: px(10), color: { r: 0, g: 0, b: 255 },
                 opacity: 0.5, useGlobalLight: false, blendMode: 'multiply' }],
  innerShadow: [{ enabled: true, size: px(4), angle: 0, distance: px(6), color: { r: 255, g: 0, b: 0 },
                  opacity: 0.25, useGlobalLight: false, blendMode: 'multiply' }],
  outerGlow: { enabled: true, size: px(12), color: { r: 255, g: 255, b: 0 }, opacity: 0.6, blendMode: 'screen' },
  innerGlow: { enabled: true, size: px(3), color: { r: 0, g: 255, b: 0 }, opacity: 0.4, blendMode: 'screen', source: 'center' },
  bevel: { enabled: true, size: px(5), angle: 120, strength: 100, style: 'outer bevel', direction: 'up',
           useGlobalLight: false, highlightColor: { r: 255, g: 255, b: 255 }, highlightOpacity: 0.75,
           shadowColor: { r: 0, g: 0, b: 0 }, shadowOpacity: 0.5 },
  satin: { enabled: true, size: px(4), color: { r: 0, g: 0, b: 0 }, opacity: 0.5, blendMode: 'multiply' },
  solidFill: [{ enabled: true, color: { r: 0, g: 128, b: 255 }, opacity: 0.8, blendMode: 'normal' }],
  gradientOverlay: [{ enabled: true, type: 'radial', angle: 45, opacity: 0.9, blendMode: 'normal', gradient }],
  patternOverlay: { enabled: true, opacity: 1, blendMode: 'normal', pattern: { name: 'P', id: 'p-1' } },
  stroke: [{ enabled: true, size: px(3), position: 'inside', fillType: 'color', color: { r: 10, g: 20, b: 30 },
             opacity: 1, blendMode: 'normal' }],
};
const twoShadows = {
  disabled: true,
  dropShadow: [{ enabled: true, size: px(2), angle: 0, distance: px(2), color: { r: 0, g: 0, b: 0 }, opacity: 1 },
               { enabled: true, size: px(2), angle: 0, distance: px(2), color: { r: 0, g: 0, b: 0 }, opacity: 1 }],
};
writeFileSync(join(folder, 'effects.psd'), writePsdBuffer({
  width: 64, height: 48,
  children: [layer('Every effect', { effects: every }), layer('Switched off', { effects: twoShadows })],
}, { generateThumbnail: false }));

const text = (name, font, extra = {}) => layer(name, {
  text: {
    text: 'Big sale', transform: [1, 0, 0, 1, 20, 40],
    style: { font: { name: font }, fontSize: 24, fillColor: { r: 255, g: 0, b: 0 }, ...extra.style },
    paragraphStyle: { justification: 'left' },
    ...extra.text,
  },
});
writeFileSync(join(folder, 'text.psd'), writePsdBuffer({
  width: 200, height: 100,
  children: [
    text('Installed', 'DejaVuSans-Bold'),
    text('Missing', 'ArialMT'),
    text('Vertical', 'DejaVuSans', { text: { orientation: 'vertical' } }),
    text('Warped', 'DejaVuSans', { text: { warp: { style: 'arc', value: 50, perspective: 0, perspectiveOther: 0, rotate: 'horizontal' } } }),
    text('Faux bold', 'DejaVuSans', { style: { fauxBold: true } }),
    text('Box', 'DejaVuSans', { text: { shapeType: 'box', boxBounds: [0, 0, 150, 60] } }),
  ],
}, { generateThumbnail: false, invalidateTextLayers: false }));
