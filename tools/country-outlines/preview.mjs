// Draws the country lookup over a region as a PNG, for checking generated outlines by eye:
// each pixel is coloured by the code the lookup gives, Natural Earth coastlines in black.
//   OUTLINES_JSON=/tmp/o.json node generate.mjs > /dev/null
//   node preview.mjs /tmp/o.json out.png [latMin latMax lonMin lonMax]
import { readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { deflateSync } from 'node:zlib';

const require = createRequire(import.meta.url);
const topojson = require('topojson-client');
const atlas = require('world-atlas/countries-10m.json');

const [jsonPath, pngPath, ...box] = process.argv.slice(2);
const [latMin, latMax, lonMin, lonMax] = box.length === 4 ? box.map(Number) : [53, 72, 2, 33];
const { order, outlines } = JSON.parse(readFileSync(jsonPath, 'utf8'));
const width = 900;
const height = Math.round((width * (latMax - latMin)) /
    ((lonMax - lonMin) * Math.cos((((latMin + latMax) / 2) * Math.PI) / 180)));

const shown = process.env.ONLY ? process.env.ONLY.split(",") : order;
const polys = shown.map((code) => ({
  code,
  lats: Float32Array.from(outlines[code].map((p) => p[0])),
  lons: Float32Array.from(outlines[code].map((p) => p[1])),
}));
function inside(lat, lon, { lats, lons }) {
  let r = false;
  for (let i = 0, j = lats.length - 1; i < lats.length; j = i++) {
    if ((lats[i] <= lat && lat < lats[j]) || (lats[j] <= lat && lat < lats[i])) {
      if (lon < ((lons[j] - lons[i]) * (lat - lats[i])) / (lats[j] - lats[i]) + lons[i]) r = !r;
    }
  }
  return r;
}
const palette = [[230, 200, 80], [200, 120, 200], [220, 90, 90], [120, 170, 230],
  [120, 200, 140], [240, 160, 90], [170, 170, 170], [90, 200, 200], [150, 120, 220],
  [220, 140, 170], [180, 210, 90], [100, 140, 180], [200, 200, 240]];
const img = Buffer.alloc(width * height * 3, 255);
for (let y = 0; y < height; y++) {
  const lat = latMax - ((y + 0.5) / height) * (latMax - latMin);
  for (let x = 0; x < width; x++) {
    const lon = lonMin + ((x + 0.5) / width) * (lonMax - lonMin);
    const k = polys.findIndex((p) => inside(lat, lon, p));
    if (k >= 0) palette[k].forEach((c, i) => { img[(y * width + x) * 3 + i] = c; });
  }
}
for (const f of topojson.feature(atlas, atlas.objects.countries).features) {
  const g = f.geometry;
  if (!g) continue;
  for (const ring of (g.type === 'Polygon' ? [g.coordinates] : g.coordinates).flat()) {
    for (const [lon, lat] of ring) {
      const x = Math.floor(((lon - lonMin) / (lonMax - lonMin)) * width);
      const y = Math.floor(((latMax - lat) / (latMax - latMin)) * height);
      if (x >= 0 && x < width && y >= 0 && y < height) img.fill(0, (y * width + x) * 3, (y * width + x) * 3 + 3);
    }
  }
}

function crc32(buf) {
  let c = ~0;
  for (const b of buf) {
    c ^= b;
    for (let k = 0; k < 8; k++) c = (c >>> 1) ^ (0xedb88320 & -(c & 1));
  }
  return ~c >>> 0;
}
function chunk(type, data) {
  const len = Buffer.alloc(4);
  len.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([len, body, crc]);
}
const raw = Buffer.alloc((width * 3 + 1) * height);
for (let y = 0; y < height; y++) img.copy(raw, y * (width * 3 + 1) + 1, y * width * 3, (y + 1) * width * 3);
const ihdr = Buffer.alloc(13);
ihdr.writeUInt32BE(width, 0);
ihdr.writeUInt32BE(height, 4);
ihdr.set([8, 2, 0, 0, 0], 8);
writeFileSync(pngPath, Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]),
  chunk('IHDR', ihdr), chunk('IDAT', deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]));
