// scenario-generator.js - writes random scenario scripts for the random
// differential (scripts/check-differential.sh): each one module alone, the
// demo panel, or a panel holding several copies of every gauge; clicks on
// every clickable area (and beside them), tokens at their edges (NaN, the
// infinities, 2^24 and 2^32 for the tick counter, just past a scale), the
// tick counter set near its wrap, and prints of what the gauges show.
//
//   node scenario-generator.js INFO.jsonl DEMO_PANEL.cfg OUT_DIR SEED FIRST COUNT
//
// INFO.jsonl is `gaugehost info --json` of every module, one a line. Script
// i (FIRST to FIRST + COUNT - 1) of SEED goes to OUT_DIR/SEED-i/script.txt,
// a panel with copies beside it as many.cfg; the same SEED and i give the
// same script on any machine. Each script ends by writing its trace and its
// sound.
'use strict';

const fs = require('fs');
const path = require('path');

const [infoFile, demoPanel, outDir, seedText, firstText, countText] = process.argv.slice(2);
if (!countText) {
  console.error('usage: node scenario-generator.js INFO.jsonl DEMO_PANEL.cfg OUT_DIR SEED FIRST COUNT');
  process.exit(2);
}

// ---- A seeded generator: the same seed, the same scripts ----

/* xorshift128 on 32-bit words: plain, and the same in any node. */
function Random(seed) {
  let a = (seed ^ 0x9E3779B9) >>> 0 || 1, b = Math.imul(seed, 0x85EBCA6B) >>> 0 || 2;
  let c = 0x27D4EB2F, d = (seed * 7 + 13) >>> 0;
  const next = () => {
    const t = (a ^ (a << 11)) >>> 0;
    a = b; b = c; c = d;
    d = (d ^ (d >>> 19) ^ t ^ (t >>> 8)) >>> 0;
    return d;
  };
  for (let i = 0; i < 16; ++i) next();
  return {
    below: (n) => next() % n,
    pick: (list) => list[next() % list.length],
    chance: (p) => next() / 4294967296 < p,
  };
}

// ---- What the modules are: sizes, areas, texts, names ----

const modules = fs.readFileSync(infoFile, 'utf8').split('\n').filter(Boolean).map((line) => {
  const info = JSON.parse(line);
  return { name: path.basename(info.file).replace(/\.(so|gau|dll)$/, ''), ...info };
});
const byName = new Map(modules.map((m) => [m.name, m]));
// Every named variable a gauge registers or binds: their values are input too.
const namedVariables = [...new Set(modules.flatMap((m) => [...m.registered, ...m.bound]))].sort();

/* The gauges of a panel file: [{module, window, x, y}], unscaled. */
function panelGauges(text) {
  const gauges = [];
  let window = -1;
  for (const [index, line] of text.split(/\r?\n/).entries()) {
    const section = /^\[Window(\d+)\]/i.exec(line);
    if (section) window = Number(section[1]);
    const gauge = /^gauge\d+=([^!,]+)![^,]*,\s*(\d+),\s*(\d+)\s*$/.exec(line);
    if (gauge && window >= 0 && byName.has(gauge[1]))
      gauges.push({ module: byName.get(gauge[1]), window, x: Number(gauge[2]), y: Number(gauge[3]), line: index + 1 });
  }
  return gauges;
}

/* A panel with `copies` of every gauge on the main window, the power panel
 * first (the switches look for its lights as they start), and the radio
 * on the window the avionics master shows. */
function manyCopies(copies) {
  const order = ['engine3_power', ...modules.map((m) => m.name).filter((n) => n !== 'engine3_power' && n !== 'KORV_NAV_ADF')]
    .filter((n) => byName.has(n));
  const main = [], radio = [];
  let x = 0, y = 0, rowHeight = 0;
  for (let copy = 0; copy < copies; ++copy) {
    for (const name of order) {
      const m = byName.get(name);
      if (x + m.width > 1400) { x = 0; y += rowHeight; rowHeight = 0; }
      main.push(`gauge${String(main.length).padStart(2, '0')}=${name}!${m.gauge}, ${x}, ${y}`);
      x += m.width;
      rowHeight = Math.max(rowHeight, m.height);
    }
    if (byName.has('KORV_NAV_ADF'))
      radio.push(`gauge${String(radio.length).padStart(2, '0')}=KORV_NAV_ADF!${byName.get('KORV_NAV_ADF').gauge}, 0, ${copy * 160}`);
  }
  return '[Window Titles]\nWindow00=Main\nWindow01=Radio\n\n' +
    `[Window00]\nsize_mm=1400,${y + rowHeight}\nposition=7\nvisible=1\nident=10\n${main.join('\n')}\n\n` +
    `[Window01]\nsize_mm=501,${copies * 160}\nposition=1\nvisible=0\nident=50\n${radio.join('\n')}\n`;
}

// ---- The pieces of a script ----

/* The contract's tokens and speeds, as frame/sim_tokens.h names them. */
const contract = {};
for (const line of fs.readFileSync(path.join(__dirname, '..', 'frame', 'sim_tokens.h'), 'utf8').split('\n')) {
  const define = /^#define (k\w+) ([0-9.]+)/.exec(line);
  if (define) contract[define[1]] = Number(define[2]);
}
const TWO_24 = 16777216, TWO_32 = 4294967296;
const tokens = ['kTokenTick', 'kTokenAdfMode', 'kTokenEngine3Speed', 'kTokenFuelMain', 'kTokenFuelAux'].map((k) => contract[k]);
const wordTokens = ['kTokenAdfDigits', 'kTokenAdfExtension', 'kTokenNavFrequency'].map((k) => contract[k]);
const selfSustaining = contract.kEngine3SelfSustainingSpeed, fullSpeed = contract.kEngine3FullSpeed;
if ([...tokens, ...wordTokens, selfSustaining, fullSpeed].some((v) => v === undefined)) {
  console.error('scenario-generator: frame/sim_tokens.h lacks a token or speed it names');
  process.exit(2);
}

function tokenValue(r, token) {
  const edges = ['nan', 'inf', '-inf', '0', '-0', '-1', '1', '0.5', '1e308', '-1e308', '4.9e-324', '2147483648',
    '4294967295', '4294967296', '1e12'];
  if (r.chance(0.2)) return r.pick(edges);
  if (token === contract.kTokenTick)  // near the wrap, near 2^24, or anywhere
    return String(r.pick([TWO_32 - 60 + r.below(60), TWO_24 - 30 + r.below(60), TWO_24 * (1 + r.below(255)) + r.below(40),
      r.below(100000)]));
  if (token === contract.kTokenEngine3Speed)  // the switches' thresholds (5000 the starter's), full and past it
    return String(r.pick([selfSustaining, selfSustaining - 0.5, selfSustaining + 1, 5000, 4999, fullSpeed, fullSpeed + 1,
      r.below(fullSpeed + 1000)]));
  if (token === contract.kTokenFuelMain || token === contract.kTokenFuelAux) {
    // The dial's marks (12.5, 25 and 5, 2.5 of its scales), a readout cut to tenths, past the scale.
    const marks = [4510100, 9020200, 14069000, 7034500, 5592481, 2691700, 20000000];
    return String(r.chance(0.5) ? r.pick(marks) + r.below(2000) - 1000 : r.below(25000000));
  }
  return String(r.below(3));
}

function word(r) {
  if (r.chance(0.3)) return r.pick(['0', 'FFFFFFFF', '1030', '234', '1130', '9999', '80000000']);
  return (r.below(65536) * 65536 + r.below(65536)).toString(16).toUpperCase();
}

/* A point on or near a clickable area, in the gauge's own pixels. */
function point(r, m) {
  if (!m.areas.length || r.chance(0.1)) return [r.below(m.width + 20) - 10, r.below(m.height + 20) - 10];
  const a = r.pick(m.areas);
  const x = r.pick([a.x, a.x + (a.width >> 1), a.x + a.width - 1, a.x + a.width]);
  const y = r.pick([a.y, a.y + (a.height >> 1), a.y + a.height - 1, a.y + a.height]);
  return [x, y];
}

function events(r, m) {
  if (r.chance(0.1)) return r.pick(['0x10000000', '0x00200000', '0x80000000']);
  return m.areas.length ? '0x' + r.pick(m.areas).events.toString(16).toUpperCase() : '0x20000000';
}

/* The script's lines after its load: tokens, words, named values, clicks
 * (`click(r)` gives one), ticks and prints. */
function body(r, click, printTexts, pictures) {
  const lines = [];
  const steps = 8 + r.below(30);
  let shots = 0;
  for (let i = 0; i < steps; ++i) {
    const what = r.below(100);
    if (what < 22) lines.push(click(r));
    else if (what < 40) lines.push(`tick ${r.pick([1, 1, 2, 3, 9, 10, 17, 48, 100, 250])}`);
    else if (what < 55) { const t = r.pick(tokens); lines.push(`set ${t} ${tokenValue(r, t)}`); }
    else if (what < 62) lines.push(`setword ${r.pick(wordTokens)} ${word(r)}`);
    else if (what < 70) lines.push(`named ${r.pick(namedVariables)} ${r.pick([0, 1, 1, 2, -1, 65536])}`);
    else if (what < 80) lines.push(...printTexts(r));
    else if (what < 84) lines.push(`print token ${r.pick([...tokens, ...wordTokens])}`);
    else if (what < 88) lines.push('print keys');
    else if (what < 91) lines.push(`print named ${r.pick(namedVariables)}`);
    else if (what < 93) lines.push(`sim ${r.pick(['on', 'off'])}`);
    else if (what < 95) lines.push(r.chance(0.5) ? 'select none' : `select ${r.below(4)}`);
    else if (shots < 2) { lines.push(pictures(shots)); ++shots; }
    else lines.push('tick 1');
  }
  lines.push('tick 5', ...printTexts(r), 'print keys', 'trace trace.jsonl', 'sound sound.wav');
  return lines;
}

function moduleScript(r, m) {
  const lines = [`# one module: ${m.name}`, `load ${m.name}`];
  // The variables it binds are a partner's: registered before it starts.
  for (const name of m.bound) lines.push(`partner ${name} ${r.below(2)}`);
  if (r.chance(0.3)) { const t = r.pick(tokens); lines.push(`set ${t} ${tokenValue(r, t)}`); }
  lines.push('start');
  const click = (rr) => { const [x, y] = point(rr, m); return `click ${x} ${y} ${events(rr, m)}`; };
  const texts = (rr) => (m.texts.length ? [`print text ${rr.below(m.texts.length)}`] : []);
  return lines.concat(body(r, click, texts, (shot) => `snapshot shot${shot}.png`));
}

function panelScript(r, panelLine, gauges, windows) {
  const lines = [`# a panel: ${panelLine}`, panelLine];
  const click = (rr) => {
    const g = rr.pick(gauges);
    const [x, y] = point(rr, g.module);
    return `click ${g.window} ${g.x + x} ${g.y + y} ${events(rr, g.module)}`;
  };
  // A gauge named by its line in the panel file: copies share their names.
  const shown = gauges.filter((g) => g.module.texts.length);
  const texts = (rr) => {
    if (!shown.length) return [];
    const g = rr.pick(shown);
    return [`print text ${g.line} ${rr.below(g.module.texts.length)}`];
  };
  return lines.concat(body(r, click, texts, (shot) => `snapshot ${shot % windows} shot${shot}.png`));
}

// ---- The scripts ----

const seed = Number(seedText) >>> 0;
const demo = fs.readFileSync(demoPanel, 'utf8');
const demoGauges = panelGauges(demo);
for (let i = Number(firstText); i < Number(firstText) + Number(countText); ++i) {
  const r = Random((seed * 1000003 + i) >>> 0);
  const dir = path.join(outDir, `${seed}-${i}`);
  fs.mkdirSync(dir, { recursive: true });
  const kind = r.below(modules.length + 2);
  let lines;
  if (kind < modules.length) {
    lines = moduleScript(r, modules[kind]);
  } else if (kind === modules.length) {
    lines = panelScript(r, `panel ${path.resolve(demoPanel)}`, demoGauges, 2);
  } else {
    const copies = 2 + r.below(3);
    const many = manyCopies(copies);
    fs.writeFileSync(path.join(dir, 'many.cfg'), many);
    lines = panelScript(r, 'panel many.cfg', panelGauges(many), 2);
  }
  fs.writeFileSync(path.join(dir, 'script.txt'), lines.join('\n') + '\n');
}
