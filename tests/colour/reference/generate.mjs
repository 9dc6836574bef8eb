// Regenerates the reference data the C++ colour tests compare against, from the
// published TypeScript implementation of Material's colour utilities.
// Run: npm ci && node generate.mjs   (writes the .csv files beside this script)
import { writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import {
  Hct,
  MaterialDynamicColors,
  SchemeTonalSpot,
} from '@material/material-color-utilities';

const here = dirname(fileURLToPath(import.meta.url));

const hex = (argb) => (argb >>> 0).toString(16).toUpperCase().padStart(8, '0');

function write(name, header, rows) {
  writeFileSync(join(here, name), [header, ...rows].join('\n') + '\n');
  console.log(`${name}: ${rows.length} rows`);
}

const seeds = [
  0xff5d4037, 0xff6750a4, 0xff0000ff, 0xffff0000, 0xff00ff00, 0xffffff00,
  0xff808080, 0xff000000, 0xffffffff, 0xff3f51b5,
  0x805d4037, // the seed's alpha must not matter
];

const roles = [
  'primary', 'onPrimary', 'primaryContainer', 'onPrimaryContainer', 'inversePrimary',
  'secondary', 'onSecondary', 'secondaryContainer', 'onSecondaryContainer',
  'tertiary', 'onTertiary', 'tertiaryContainer', 'onTertiaryContainer',
  'error', 'onError', 'errorContainer', 'onErrorContainer',
  'background', 'onBackground', 'surface', 'onSurface', 'surfaceVariant', 'onSurfaceVariant',
  'surfaceDim', 'surfaceBright', 'surfaceContainerLowest', 'surfaceContainerLow',
  'surfaceContainer', 'surfaceContainerHigh', 'surfaceContainerHighest',
  'inverseSurface', 'inverseOnSurface', 'outline', 'outlineVariant', 'shadow', 'scrim',
  'surfaceTint',
];

// Every seed at standard contrast; a few seeds across the whole contrast range, including
// levels between the points where the contrast curves are defined.
const contrastSeeds = [0xff5d4037, 0xff6750a4, 0xffffff00, 0xff000000];
const contrastsOf = (seed) =>
  contrastSeeds.includes(seed) ? [0, -1, -0.5, 0.25, 0.5, 0.75, 1] : [0];

const schemeRows = [];
for (const seed of seeds) {
  for (const isDark of [true, false]) {
    for (const contrast of contrastsOf(seed)) {
      const scheme = new SchemeTonalSpot(Hct.fromInt(seed), isDark, contrast);
      for (const role of roles) {
        const argb = MaterialDynamicColors[role].getArgb(scheme);
        schemeRows.push([hex(seed), isDark ? 'dark' : 'light', contrast, role, hex(argb)].join(','));
      }
    }
  }
}
write('tonal_spot_schemes.csv', 'seed,brightness,contrast,role,argb', schemeRows);

// Colours spread over the RGB cube by a fixed linear congruential sequence, plus the
// cube's corners and a grey ramp.
const colours = [];
for (const r of [0, 255]) for (const g of [0, 255]) for (const b of [0, 255]) {
  colours.push(0xff000000 | (r << 16) | (g << 8) | b);
}
for (let v = 1; v < 255; v += 23) colours.push(0xff000000 | (v << 16) | (v << 8) | v);
let state = 12345;
for (let i = 0; i < 200; i++) {
  state = (Math.imul(state, 1103515245) + 12345) >>> 0;
  colours.push((0xff000000 | (state >>> 8)) >>> 0);
}
write('hct_of_colours.csv', 'argb,hue,chroma,tone', colours.map((argb) => {
  const hct = Hct.fromInt(argb >>> 0);
  return [hex(argb), hct.hue, hct.chroma, hct.tone].join(',');
}));

// Requests across hue, chroma and tone, many of them outside the sRGB gamut.
const solutions = [];
for (let hue = 0; hue < 360; hue += 17.5) {
  for (const chroma of [0, 3, 16, 36, 60, 100, 150]) {
    for (const tone of [0, 0.5, 6, 12, 24, 30, 49.5, 50, 60, 80, 90, 98, 99.9999, 100]) {
      solutions.push([hue, chroma, tone, hex(Hct.from(hue, chroma, tone).toInt())].join(','));
    }
  }
}
write('hct_solutions.csv', 'hue,chroma,tone,argb', solutions);
