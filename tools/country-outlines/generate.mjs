// Builds the country outlines used by the device library's country lookup from
// Natural Earth admin-0 country boundaries (public domain, 1:10m, via the npm package
// world-atlas). Each country is widened into its coastal waters, clipped to its box,
// joined into one ring and simplified to a fixed number of points, keeping the points
// that must (or must not) fall inside it. Run by hand; see README.md.
//
//   node generate.mjs > ../../device/src/memory/country_outlines.cpp

import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const ClipperLib = require('clipper-lib');
const topojson = require('topojson-client');
const atlas = require('world-atlas/countries-10m.json');
const atlasVersion = require('world-atlas/package.json').version;

// Search order, point counts (closing point included), boxes and first points.
// seaKm: how far the outline reaches into the sea; keepOffKm: how close it may come to
// another country's land.
const kOutlines = [
  { code: 'se', name: 'Sweden', points: 209, lat: [55.305, 69.06], lon: [10.64, 24.173],
    first: [55.5856, 12.8636], seaKm: 60, keepOffKm: 4 },
  { code: 'ax', name: 'Åland', points: 15, lat: [59.697, 60.768], lon: [19.197, 21.34],
    first: [60.1773, 19.197], seaKm: 40, keepOffKm: 4 },
  { code: 'dk', name: 'Denmark', points: 47, lat: [54.489, 58.149], lon: [7.193, 15.463],
    first: [55.6188, 12.8607], seaKm: 30, keepOffKm: 4 },
  { code: 'fi', name: 'Finland', points: 891, lat: [59.498, 70.092], lon: [20.492, 31.587],
    first: [59.7021, 21.2469], seaKm: 50, keepOffKm: 4 },
  { code: 'no', name: 'Norway', points: 240, lat: [57.758, 72.0], lon: [2.483, 32.623],
    first: [58.8896, 10.6432], seaKm: 80, keepOffKm: 4 },
  { code: 'ae', name: 'United Arab Emirates', points: 111, lat: [22.497, 26.079],
    lon: [51.519, 56.428], first: [24.137, 51.6055], seaKm: 30, keepOffKm: 4 },
  { code: 'de', name: 'Germany', points: 2223, lat: [47.275, 55.126], lon: [5.871, 14.999],
    first: [54.0243, 14.2754], seaKm: 20, keepOffKm: 4 },
  { code: 'br', name: 'Brazil', points: 858, lat: [-33.749, 5.252], lon: [-73.966, -32.135],
    first: [-33.7472, -53.0906], seaKm: 40, keepOffKm: 4 },
  { code: 'ee', name: 'Estonia', points: 214, lat: [57.509, 59.855], lon: [21.432, 28.21],
    first: [57.8756, 24.3518], seaKm: 20, keepOffKm: 4 },
  { code: 'lv', name: 'Latvia', points: 328, lat: [55.677, 58.086], lon: [20.053, 28.252],
    first: [57.8753, 24.3542], seaKm: 20, keepOffKm: 4 },
  { code: 'lt', name: 'Lithuania', points: 180, lat: [53.896, 56.444], lon: [20.945, 26.841],
    first: [56.0811, 21.0584], seaKm: 20, keepOffKm: 4 },
];

// The two small outlines are fixed quadrilaterals.
const kFixed = {
  fo: [[61.4531, -5.6644], [62.5342, -6.3292], [62.2598, -7.9701], [61.2088, -7.1704]],
  is: [[65.8909, -26.0548], [62.8039, -21.3032], [64.7391, -12.2333], [68.1305, -15.9623]],
};
const kOrder = ['se', 'ax', 'dk', 'fi', 'no', 'ae', 'de', 'br', 'ee', 'lv', 'lt', 'fo', 'is'];

// Points whose country is known ('' = none). `inside` lists further outlines that must
// contain the point although an earlier one decides.
const kKnownPoints = [
  { lat: 59.33, lon: 18.07, code: 'se' },
  { lat: 60.1, lon: 19.9, code: 'ax' },
  { lat: 64.1, lon: -21.9, code: 'is' },
  { lat: 62.0, lon: -6.8, code: 'fo' },
  { lat: 55.0, lon: 5.0, code: '' },
  { lat: 59.85, lon: 19.6, code: 'se', inside: ['ax'] },
  { lat: 54.55, lon: 11.35, code: 'dk', inside: ['de'] },
  { lat: 63.1, lon: 20.55, code: 'se', inside: ['fi'] },
  // Capitals and large towns, so that every outline covers its country's heartland.
  { lat: 55.676, lon: 12.568, code: 'dk' },
  { lat: 57.048, lon: 9.919, code: 'dk' },
  { lat: 55.103, lon: 14.7, code: 'dk' },
  { lat: 60.17, lon: 24.94, code: 'fi' },
  { lat: 65.012, lon: 25.465, code: 'fi' },
  { lat: 59.913, lon: 10.752, code: 'no' },
  { lat: 69.649, lon: 18.956, code: 'no' },
  { lat: 24.453, lon: 54.377, code: 'ae' },
  { lat: 25.205, lon: 55.271, code: 'ae' },
  { lat: 52.52, lon: 13.405, code: 'de' },
  { lat: 48.137, lon: 11.575, code: 'de' },
  { lat: 53.551, lon: 9.993, code: 'de' },
  { lat: -15.794, lon: -47.882, code: 'br' },
  { lat: -23.551, lon: -46.633, code: 'br' },
  { lat: -3.119, lon: -60.022, code: 'br' },
  { lat: 59.437, lon: 24.754, code: 'ee' },
  { lat: 58.378, lon: 26.729, code: 'ee' },
  { lat: 56.949, lon: 24.106, code: 'lv' },
  { lat: 54.687, lon: 25.28, code: 'lt' },
  { lat: 55.703, lon: 21.144, code: 'lt' },
  { lat: 57.709, lon: 11.975, code: 'se' },
  { lat: 67.856, lon: 20.225, code: 'se' },
  { lat: 55.605, lon: 13.003, code: 'se' },
  // Towns near the land borders, where a coarse outline could cut into a neighbour.
  { lat: 68.438, lon: 17.427, code: 'no' },
  { lat: 67.28, lon: 14.405, code: 'no' },
  { lat: 66.313, lon: 14.142, code: 'no' },
  { lat: 63.43, lon: 10.395, code: 'no' },
  { lat: 59.12, lon: 11.387, code: 'no' },
  { lat: 69.727, lon: 30.045, code: 'no' },
  { lat: 69.969, lon: 23.27, code: 'no' },
  { lat: 69.012, lon: 23.04, code: 'no' },
  { lat: 65.736, lon: 24.564, code: 'fi' },
  { lat: 68.659, lon: 27.539, code: 'fi' },
  { lat: 65.835, lon: 24.137, code: 'se' },
  { lat: 58.94, lon: 11.17, code: 'se' },
  { lat: 59.88, lon: 12.29, code: 'se' },
  { lat: 63.18, lon: 14.636, code: 'se' },
  { lat: 54.94, lon: 8.86, code: 'dk' },
  { lat: 54.826, lon: 9.36, code: 'dk' },
  { lat: 54.79, lon: 9.43, code: 'de' },
  { lat: 50.776, lon: 6.084, code: 'de' },
  { lat: 48.57, lon: 7.815, code: 'de' },
  { lat: 53.219, lon: 6.567, code: '' },
  { lat: 52.22, lon: 6.89, code: '' },
  { lat: 47.56, lon: 7.59, code: '' },
  { lat: 47.8, lon: 13.04, code: '' },
  { lat: 53.43, lon: 14.55, code: '' },
  { lat: 57.777, lon: 26.047, code: 'ee' },
  { lat: 58.385, lon: 24.497, code: 'ee' },
  { lat: 57.753, lon: 24.358, code: 'lv' },
  { lat: 56.51, lon: 21.01, code: 'lv' },
  { lat: 55.918, lon: 21.068, code: 'lt' },
  { lat: 54.71, lon: 20.51, code: '' },
  { lat: 4.93, lon: -52.33, code: '' },
  { lat: -25.26, lon: -57.58, code: '' },
  { lat: -34.6, lon: -58.38, code: '' },
  { lat: 24.207, lon: 55.745, code: 'ae' },
  { lat: 52.37, lon: 4.895, code: '' },
  { lat: 53.9, lon: 27.567, code: '' },
  { lat: 59.939, lon: 30.316, code: '' },
  { lat: 52.23, lon: 21.012, code: '' },
  { lat: -34.901, lon: -56.165, code: '' },
  { lat: 25.286, lon: 51.531, code: '' },
];

const kScale = 1e5; // clipper units per degree

function project(lat, lon, cosLat) {
  return { X: Math.round(lon * cosLat * kScale), Y: Math.round(lat * kScale) };
}
function unproject(p, cosLat) {
  return [p.Y / kScale, p.X / (cosLat * kScale)];
}
function kmToUnits(km) {
  return (km / 111.2) * kScale;
}

const features = topojson.feature(atlas, atlas.objects.countries).features;

function ringsOf(feature) {
  const g = feature.geometry;
  if (!g) return [];
  const polys = g.type === 'Polygon' ? [g.coordinates] : g.coordinates;
  // Rings that cross the antimeridian (Russia, Fiji) are unwrapped so that they stay
  // simple in the plane instead of cutting across the globe.
  return polys.flat().map((ring) => {
    let shift = 0;
    return ring.map(([lon, lat], i) => {
      if (i > 0) {
        const d = lon - ring[i - 1][0];
        if (d > 180) shift -= 360;
        else if (d < -180) shift += 360;
      }
      return [lon + shift, lat];
    });
  });
}

function overlapsBox(ring, box) {
  return ring.some(([lon, lat]) =>
      lat >= box.lat[0] && lat <= box.lat[1] && lon >= box.lon[0] && lon <= box.lon[1]);
}

function execute(clipType, subject, clip, fill = ClipperLib.PolyFillType.pftNonZero) {
  const c = new ClipperLib.Clipper();
  c.AddPaths(subject, ClipperLib.PolyType.ptSubject, true);
  if (clip) c.AddPaths(clip, ClipperLib.PolyType.ptClip, true);
  const out = new ClipperLib.Paths();
  c.Execute(clipType, out, fill, fill);
  return out;
}

function landPaths(featureList, box, cosLat) {
  const paths = [];
  for (const f of featureList) {
    for (const ring of ringsOf(f)) {
      if (overlapsBox(ring, box)) paths.push(ring.map(([lon, lat]) => project(lat, lon, cosLat)));
    }
  }
  return execute(ClipperLib.ClipType.ctUnion, paths, null, ClipperLib.PolyFillType.pftEvenOdd);
}

function offset(paths, km) {
  const co = new ClipperLib.ClipperOffset(2, kmToUnits(0.2));
  co.AddPaths(paths, ClipperLib.JoinType.jtRound, ClipperLib.EndType.etClosedPolygon);
  const out = new ClipperLib.Paths();
  co.Execute(out, kmToUnits(km));
  return out;
}

function dist2(a, b) {
  const dx = a.X - b.X, dy = a.Y - b.Y;
  return dx * dx + dy * dy;
}

// Joins separate pieces (islands) to the largest one with narrow corridors, nearest first.
function joinPieces(paths) {
  let pieces = paths.filter((p) => ClipperLib.Clipper.Area(p) > 0);
  pieces.sort((a, b) => ClipperLib.Clipper.Area(b) - ClipperLib.Clipper.Area(a));
  while (pieces.length > 1) {
    const main = pieces[0];
    let best = null;
    for (let k = 1; k < pieces.length; k++) {
      for (const q of pieces[k]) {
        for (const p of main) {
          const d = dist2(p, q);
          if (!best || d < best.d) best = { d, p, q };
        }
      }
    }
    const corridor = new ClipperLib.Paths();
    const co = new ClipperLib.ClipperOffset(2, kmToUnits(0.2));
    co.AddPath([best.p, best.q], ClipperLib.JoinType.jtRound, ClipperLib.EndType.etOpenRound);
    co.Execute(corridor, kmToUnits(1));
    const merged = execute(ClipperLib.ClipType.ctUnion, [...pieces, ...corridor], null);
    pieces = merged.filter((p) => ClipperLib.Clipper.Area(p) > 0);
    pieces.sort((a, b) => ClipperLib.Clipper.Area(b) - ClipperLib.Clipper.Area(a));
  }
  return pieces[0];
}

// The crossing-number test the device library uses.
function pointInPoly(lat, lon, lats, lons) {
  let inside = false;
  const n = lats.length;
  for (let i = 0, j = n - 1; i < n; j = i++) {
    if ((lats[i] <= lat && lat < lats[j]) || (lats[j] <= lat && lat < lats[i])) {
      const x = ((lons[j] - lons[i]) * (lat - lats[i])) / (lats[j] - lats[i]) + lons[i];
      if (lon < x) inside = !inside;
    }
  }
  return inside;
}

function inTriangle(p, a, b, c) {
  const d1 = (p.X - b.X) * (a.Y - b.Y) - (a.X - b.X) * (p.Y - b.Y);
  const d2 = (p.X - c.X) * (b.Y - c.Y) - (b.X - c.X) * (p.Y - c.Y);
  const d3 = (p.X - a.X) * (c.Y - a.Y) - (c.X - a.X) * (p.Y - a.Y);
  const neg = d1 < 0 || d2 < 0 || d3 < 0;
  const pos = d1 > 0 || d2 > 0 || d3 > 0;
  return !(neg && pos);
}

function orientation(a, b, c) {
  return Math.sign((b.X - a.X) * (c.Y - a.Y) - (b.Y - a.Y) * (c.X - a.X));
}
function segmentsCross(a, b, c, d) {
  const o1 = orientation(a, b, c), o2 = orientation(a, b, d);
  const o3 = orientation(c, d, a), o4 = orientation(c, d, b);
  if (o1 !== o2 && o3 !== o4) return true;
  const onSegment = (p, q, r) => Math.min(p.X, r.X) <= q.X && q.X <= Math.max(p.X, r.X) &&
      Math.min(p.Y, r.Y) <= q.Y && q.Y <= Math.max(p.Y, r.Y);
  return (o1 === 0 && onSegment(a, c, b)) || (o2 === 0 && onSegment(a, d, b)) ||
      (o3 === 0 && onSegment(c, a, d)) || (o4 === 0 && onSegment(c, b, d));
}

// Visvalingam-Whyatt down to `count` vertices. Protected vertices stay; a vertex whose
// removal would move a guarded point across the outline stays too.
function simplify(ring, count, isProtected, guarded) {
  const n = ring.length;
  const prev = new Int32Array(n), next = new Int32Array(n);
  const alive = new Uint8Array(n).fill(1);
  for (let i = 0; i < n; i++) {
    prev[i] = (i + n - 1) % n;
    next[i] = (i + 1) % n;
  }
  const cost = (i) => {
    if (isProtected(i)) return Infinity;
    const a = ring[prev[i]], b = ring[i], c = ring[next[i]];
    if (guarded.some((g) => inTriangle(g, a, b, c))) return Infinity;
    return Math.abs((b.X - a.X) * (c.Y - a.Y) - (c.X - a.X) * (b.Y - a.Y));
  };
  // Binary heap of [cost, index, version].
  const version = new Int32Array(n);
  const heap = [];
  const push = (e) => {
    heap.push(e);
    let k = heap.length - 1;
    while (k > 0) {
      const p = (k - 1) >> 1;
      if (heap[p][0] <= heap[k][0]) break;
      [heap[p], heap[k]] = [heap[k], heap[p]];
      k = p;
    }
  };
  const pop = () => {
    const top = heap[0];
    const last = heap.pop();
    if (heap.length > 0) {
      heap[0] = last;
      let k = 0;
      for (;;) {
        const l = 2 * k + 1, r = l + 1;
        let m = k;
        if (l < heap.length && heap[l][0] < heap[m][0]) m = l;
        if (r < heap.length && heap[r][0] < heap[m][0]) m = r;
        if (m === k) break;
        [heap[m], heap[k]] = [heap[k], heap[m]];
        k = m;
      }
    }
    return top;
  };
  // Would the shortcut past vertex i cross another edge of the ring? Vertex 0 is never
  // removed, so the walk starts there.
  const crossesRing = (i) => {
    const a = ring[prev[i]], b = ring[next[i]];
    let k = 0;
    do {
      const m = next[k];
      if (k !== i && m !== i && k !== prev[i] && m !== prev[i] && k !== next[i] && m !== next[i] &&
          segmentsCross(a, b, ring[k], ring[m])) {
        return true;
      }
      k = m;
    } while (k !== 0);
    return false;
  };
  for (let i = 0; i < n; i++) push([cost(i), i, 0]);
  let remaining = n;
  while (remaining > count && heap.length > 0) {
    const [c, i, v] = pop();
    if (!alive[i] || v !== version[i]) continue;
    if (c === Infinity) throw new Error(`cannot simplify below ${remaining} points`);
    if (crossesRing(i)) {
      version[i]++;
      push([Infinity, i, version[i]]);
      continue;
    }
    alive[i] = 0;
    remaining--;
    const p = prev[i], q = next[i];
    next[p] = q;
    prev[q] = p;
    for (const k of [p, q]) {
      version[k]++;
      push([cost(k), k, version[k]]);
    }
  }
  const out = [];
  for (let i = 0; i < n; i++) if (alive[i]) out.push(ring[i]);
  return out;
}

// Splits the longest edges until the ring has `count` vertices.
function densify(ring, count) {
  const out = ring.slice();
  while (out.length < count) {
    let best = 0, bestLen = -1;
    for (let i = 0; i < out.length; i++) {
      const d = dist2(out[i], out[(i + 1) % out.length]);
      if (d > bestLen) { bestLen = d; best = i; }
    }
    const a = out[best], b = out[(best + 1) % out.length];
    out.splice(best + 1, 0, { X: Math.round((a.X + b.X) / 2), Y: Math.round((a.Y + b.Y) / 2) });
  }
  return out;
}

function round4(v) {
  return Math.round(v * 1e4) / 1e4;
}

function buildOutline(cfg) {
  const box = { lat: cfg.lat, lon: cfg.lon };
  const wide = { lat: [cfg.lat[0] - 2, cfg.lat[1] + 2], lon: [cfg.lon[0] - 4, cfg.lon[1] + 4] };
  const cosLat = Math.cos((((cfg.lat[0] + cfg.lat[1]) / 2) * Math.PI) / 180);
  const own = landPaths(features.filter((f) => f.properties.name === cfg.name), wide, cosLat);
  if (own.length === 0) throw new Error(`no land for ${cfg.name}`);
  const others = landPaths(features.filter((f) => f.properties.name !== cfg.name), wide, cosLat);

  // Coastal waters: near this country, not too near another country's land.
  const reach = offset(own, cfg.seaKm);
  const keepOff = offset(others, cfg.keepOffKm);
  let area = execute(ClipperLib.ClipType.ctDifference, reach, keepOff);
  area = execute(ClipperLib.ClipType.ctUnion, [...area, ...own], null);
  const boxPath = [
    project(box.lat[0], box.lon[0], cosLat), project(box.lat[0], box.lon[1], cosLat),
    project(box.lat[1], box.lon[1], cosLat), project(box.lat[1], box.lon[0], cosLat),
  ];
  area = execute(ClipperLib.ClipType.ctIntersection, area, [boxPath]);
  // Drop crumbs smaller than about 1 km².
  area = area.filter((p) => Math.abs(ClipperLib.Clipper.Area(p)) > kmToUnits(1) ** 2);
  let ring = joinPieces(area);

  // Start at the vertex nearest the given first point, moved onto it.
  const first = project(cfg.first[0], cfg.first[1], cosLat);
  let start = 0;
  ring.forEach((p, i) => { if (dist2(p, first) < dist2(ring[start], first)) start = i; });
  ring = [...ring.slice(start), ...ring.slice(0, start)];
  ring[0] = first;

  // One vertex on each side of the box: where the widened country stops short of a side
  // (a land border, or a box drawn wider than the coastal waters reach), its outermost
  // vertex is moved out onto that side.
  const sides = [
    { key: 'Y', bound: boxPath[0].Y, better: (a, b) => a < b },
    { key: 'Y', bound: boxPath[2].Y, better: (a, b) => a > b },
    { key: 'X', bound: boxPath[0].X, better: (a, b) => a < b },
    { key: 'X', bound: boxPath[2].X, better: (a, b) => a > b },
  ].map(({ key, bound, better }) => {
    let best = ring.length > 1 ? 1 : 0;
    ring.forEach((p, i) => { if (i > 0 && better(p[key], ring[best][key])) best = i; });
    if (Math.abs(ring[0][key] - bound) <= 1) return 0;
    if (Math.abs(ring[best][key] - bound) > 1) {
      process.stderr.write(`  ${cfg.code}: ${key} side moved by ${
          (Math.abs(ring[best][key] - bound) / kScale).toFixed(3)}\n`);
      ring[best] = { ...ring[best], [key]: bound };
    }
    return best;
  });
  const isProtected = (i) => i === 0 || sides.includes(i);

  const guarded = [];
  const orderIndex = kOrder.indexOf(cfg.code);
  for (const k of kKnownPoints) {
    const decides = k.code === '' ? Infinity : kOrder.indexOf(k.code);
    if (decides >= orderIndex || (k.inside || []).includes(cfg.code)) {
      guarded.push(project(k.lat, k.lon, cosLat));
    }
  }

  const unique = cfg.points - 1;
  if (process.env.DEBUG_OUTLINES) {
    for (const g of guarded) {
      const inside = ClipperLib.Clipper.PointInPolygon(g, ring);
      process.stderr.write(`  guard ${JSON.stringify(unproject(g, cosLat))} in=${inside} n=${ring.length}\n`);
    }
  }
  ring = ring.length > unique ? simplify(ring, unique, isProtected, guarded)
                              : densify(ring, unique);
  let pts = ring.map((p) => unproject(p, cosLat));
  // Exact box sides and first point, four decimals elsewhere.
  pts = pts.map(([lat, lon]) => [
    Math.min(Math.max(round4(lat), cfg.lat[0]), cfg.lat[1]),
    Math.min(Math.max(round4(lon), cfg.lon[0]), cfg.lon[1]),
  ]);
  const snap = (v, bound) => (Math.abs(v - bound) < 1e-3 ? bound : v);
  pts = pts.map(([lat, lon]) => [snap(snap(lat, cfg.lat[0]), cfg.lat[1]),
                                 snap(snap(lon, cfg.lon[0]), cfg.lon[1])]);
  pts[0] = cfg.first.slice();
  pts.push(pts[0]);
  return pts;
}

function check(outlines) {
  const problems = [];
  for (const cfg of kOutlines) {
    const pts = outlines[cfg.code];
    const lats = pts.map((p) => p[0]), lons = pts.map((p) => p[1]);
    if (pts.length !== cfg.points) problems.push(`${cfg.code}: ${pts.length} points`);
    const bounds = [Math.min(...lats), Math.max(...lats), Math.min(...lons), Math.max(...lons)];
    const want = [...cfg.lat, ...cfg.lon];
    bounds.forEach((b, i) => {
      if (Math.abs(b - want[i]) > 5e-4) problems.push(`${cfg.code}: bound ${b} not ${want[i]}`);
    });
    for (let i = 1; i < pts.length; i++) {
      if (pts[i][0] === pts[i - 1][0] && pts[i][1] === pts[i - 1][1]) {
        problems.push(`${cfg.code}: repeated point at ${i}`);
      }
    }
  }
  const f32 = (a) => Float32Array.from(a);
  const country = (lat, lon) => {
    for (const code of kOrder) {
      const pts = outlines[code];
      if (pointInPoly(lat, lon, f32(pts.map((p) => p[0])), f32(pts.map((p) => p[1])))) {
        return code;
      }
    }
    return '';
  };
  for (const k of kKnownPoints) {
    const lat = Math.fround(k.lat), lon = Math.fround(k.lon);
    const got = country(lat, lon);
    if (got !== k.code) problems.push(`${k.lat},${k.lon}: ${got || 'none'} not ${k.code}`);
    for (const code of k.inside || []) {
      const pts = outlines[code];
      if (!pointInPoly(lat, lon, f32(pts.map((p) => p[0])), f32(pts.map((p) => p[1])))) {
        problems.push(`${k.lat},${k.lon}: not inside ${code}`);
      }
    }
  }
  return problems;
}

function formatFloat(v) {
  let s = String(v);
  if (!s.includes('.')) s += '.0';
  return `${s}f`;
}

function emitArray(name, values) {
  const lines = [];
  for (let i = 0; i < values.length; i += 8) {
    lines.push(`    ${values.slice(i, i + 8).map(formatFloat).join(', ')},`);
  }
  return `constexpr std::array<float, ${values.length}> ${name} = {\n${lines.join('\n')}\n};\n`;
}

function arrayName(code) {
  return `k${code[0].toUpperCase()}${code.slice(1)}`;
}

const outlines = {};
for (const cfg of kOutlines.filter((c) => !process.env.ONLY || c.code === process.env.ONLY)) {
  process.stderr.write(`${cfg.code}…\n`);
  outlines[cfg.code] = buildOutline(cfg);
}
for (const [code, quad] of Object.entries(kFixed)) outlines[code] = [...quad, quad[0]];

const problems = check(outlines);
if (problems.length > 0) {
  process.stderr.write(`${problems.join('\n')}\n`);
  process.exit(1);
}

if (process.env.OUTLINES_JSON) {
  const { writeFileSync } = await import('node:fs');
  writeFileSync(process.env.OUTLINES_JSON, JSON.stringify({ order: kOrder, outlines }));
}

let out = '';
out += `// Generated from Natural Earth 1:10m admin-0 country boundaries (public domain), world-atlas ${atlasVersion}, by tools/country-outlines/generate.mjs. Do not edit.\n`;
out += '// clang-format off\n';
out += '#include "device/memory/country_outlines.h"\n\n#include <array>\n\nnamespace {\n\n';
for (const code of kOrder) {
  const pts = outlines[code];
  out += emitArray(`${arrayName(code)}Lat`, pts.map((p) => p[0])) + '\n';
  out += emitArray(`${arrayName(code)}Lon`, pts.map((p) => p[1])) + '\n';
}
out += '}  // namespace\n\nconst std::array<CountryOutline, kCountryOutlineCount>& CountryOutlines() {\n';
out += '  static const std::array<CountryOutline, kCountryOutlineCount> outlines = {{\n';
for (const code of kOrder) {
  out += `      {"${code}", ${arrayName(code)}Lat, ${arrayName(code)}Lon},\n`;
}
out += '  }};\n  return outlines;\n}\n';
process.stdout.write(out);
