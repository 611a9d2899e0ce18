// check-web.js - the demo panel page in a real browser: Debian's chromium,
// headless, driven by puppeteer-core, the page served from 127.0.0.1.
//
//   node check-web.js SITE_DIR NATIVE_PNG_DIR SCRIPT [--measure]
//
// SITE_DIR is dist/web; NATIVE_PNG_DIR holds the pictures the native host
// drew running SCRIPT (panels/demo/clicks.txt), which the page plays too.
// --measure prints the page's figures instead of testing.
'use strict';

const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const puppeteer = require('puppeteer-core');

const { execFileSync, spawn } = require('child_process');

const [siteDir, nativeDir, scriptPath] = process.argv.slice(2);
const root = path.resolve(__dirname, '..', '..');
const GAUGEHOST = path.join(root, 'build/native/host/gaugehost');
const NATIVE_MODULES = path.join(root, 'build/native/modules');
const measure = process.argv.includes('--measure');
const shotAt = process.argv.indexOf('--screenshot');
const screenshot = shotAt > 0 ? process.argv[shotAt + 1] : null;
const CHROMIUM = process.env.CHROMIUM || '/usr/bin/chromium';
// Runs only the cases whose name holds this text, while working on them.
const only = process.env.CHECK_WEB_ONLY;
const SAMPLES_PER_TICK = 22050 / 18;

// ---- A static server on 127.0.0.1, on a free port ----

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm' };

/* `answers` maps a path ('/sounds.bin') to a handler(req, res) that answers
 * it in place of the file: a server that stalls, or sends too much. */
function serve(dir, answers = {}) {
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    if (answers[name]) {
      answers[name](req, res);
      return;
    }
    const file = path.join(path.resolve(dir), name === '/' ? 'index.html' : name);
    if (!file.startsWith(path.resolve(dir) + path.sep) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// ---- The native pictures: PNG, 8-bit RGB or RGBA, as stb_image_write makes them ----

function readPng(file) {
  const bytes = fs.readFileSync(file);
  let width = 0, height = 0, channels = 0;
  const data = [];
  for (let at = 8; at < bytes.length;) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      const colourType = body[9];
      if (body[8] !== 8 || body[12] !== 0 || (colourType !== 2 && colourType !== 6))
        throw new Error(`${file}: only 8-bit RGB or RGBA without interlace is read here`);
      channels = colourType === 6 ? 4 : 3;
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? rows[y * stride + i - channels] : 0;
      const b = y > 0 ? rows[(y - 1) * stride + i] : 0;
      const c = y > 0 && i >= channels ? rows[(y - 1) * stride + i - channels] : 0;
      let v = line[i];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      rows[y * stride + i] = v & 255;
    }
  }
  const rgba = Buffer.alloc(width * height * 4);
  for (let p = 0; p < width * height; ++p) {
    for (let k = 0; k < 3; ++k) rgba[p * 4 + k] = rows[p * channels + k];
    rgba[p * 4 + 3] = channels === 4 ? rows[p * channels + 3] : 255;
  }
  return { width, height, rgba };
}

// ---- The browser ----

let browser, server, origin;
const consoleErrors = [];

async function openPage(query = '?manual', viewport = { width: 1280, height: 900 }) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  page.on('console', (m) => { if (m.type() === 'error') consoleErrors.push(m.text()); });
  page.on('pageerror', (e) => consoleErrors.push(String(e)));
  await page.goto(origin + '/' + query);
  await page.evaluate(() => window.panel.ready);
  return page;
}

function canvasPixels(page, window) {
  return page.evaluate((w) => {
    const c = document.getElementById('window' + w);
    return Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data);
  }, window);
}

/* Where design point x, y of a window is on the screen, at its scale. */
async function onScreen(page, window, x, y) {
  // The help above the panel may push a window below the fold.
  await page.$eval('#window' + window, (c) => c.scrollIntoView({ block: 'nearest' }));
  const box = await (await page.$('#window' + window)).boundingBox();
  const size = await page.evaluate((w) => [document.getElementById('window' + w).width, document.getElementById('window' + w).height], window);
  return [box.x + (x + 0.5) * box.width / size[0], box.y + (y + 0.5) * box.height / size[1]];
}

async function clickCanvas(page, window, x, y) {
  const [px, py] = await onScreen(page, window, x, y);
  await page.mouse.click(px, py);
}

/* The page's areas of a window, once controls.js has them. */
async function areasOf(page, window) {
  await page.waitForFunction((w) => document.getElementById('window' + w).closest('.stage'), {}, window);
  return page.evaluate((w) => panel.areas(w), window);
}

/* The script's lines the page can play, as the host's runner reads them. */
function scriptLines(file) {
  return fs.readFileSync(file, 'utf8').split('\n')
    .map((l) => l.replace(/#.*/, '').trim().split(/\s+/)).filter((w) => w[0]);
}

async function play(page, words) {
  const [verb, ...a] = words;
  const number = (s) => Number(s);
  switch (verb) {
    case 'panel': case 'expect': case 'print': case 'trace': case 'sound': return null;
    case 'tick': await page.evaluate((n) => panel.step(n), number(a[0])); return null;
    case 'set': await page.evaluate((t, v) => panel.setToken(t, v), number(a[0]), number(a[1])); return null;
    case 'setword': await page.evaluate((t, v) => panel.setTokenWord(t, v), number(a[0]), parseInt(a[1], 16)); return null;
    case 'click': {
      const reached = await page.evaluate((w, x, y) => panel.click(w, x, y), number(a[0]), number(a[1]), number(a[2]));
      if (!reached) throw new Error(`click ${a.join(' ')} reached no gauge on the page`);
      return null;
    }
    case 'snapshot': return { window: number(a[0]), file: a[1] };
    default: throw new Error(`the page cannot play "${words.join(' ')}"`);
  }
}

/* The samples of a mono 16-bit WAV file, as the native host writes it. */
function readWav(file) {
  const bytes = fs.readFileSync(file);
  for (let at = 12; at + 8 <= bytes.length; at += 8 + bytes.readUInt32LE(at + 4)) {
    if (bytes.toString('latin1', at, at + 4) === 'data') {
      const data = bytes.subarray(at + 8, at + 8 + bytes.readUInt32LE(at + 4));
      return Array.from({ length: data.length >> 1 }, (_, i) => data.readInt16LE(2 * i));
    }
  }
  throw new Error(`${file}: no data chunk`);
}

function near(a, b, tolerance) {
  let count = 0, worst = 0;
  for (let i = 0; i < a.length; ++i) {
    const d = Math.abs(a[i] - b[i]);
    if (d > tolerance) ++count;
    worst = Math.max(worst, d);
  }
  return { count, worst };
}

/* A folder of its own holding `files` ({name: text or Buffer}); removed
 * when the run ends. */
const folders = [];
function folderWith(files) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'gauge-web-panel-'));
  folders.push(dir);
  for (const [name, bytes] of Object.entries(files)) fs.writeFileSync(path.join(dir, name), bytes);
  return dir;
}

/* Gives the page's file picker these files, as a user choosing them would,
 * and waits until the page has said how it went. */
async function chooseFiles(page, paths) {
  await page.evaluate(() => { document.getElementById('own-message').textContent = ''; });
  await (await page.$('#own-files')).uploadFile(...paths);
  await page.waitForFunction(() => /^(Running|[^O])/.test(document.getElementById('own-message').textContent));
  return page.evaluate(() => document.getElementById('own-message').textContent);
}

// ---- The cases ----

/* gaugehost serve on `panelFile`, on a free port: {origin, child, exited}. */
async function gaugehostServe(panelFile) {
  const child = spawn(GAUGEHOST, ['serve', panelFile, '--port', '0', '--web', path.resolve(siteDir)],
    { stdio: ['ignore', 'pipe', 'pipe'] });
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  let said = '';
  const address = await new Promise((resolve, reject) => {
    child.stdout.on('data', (bytes) => {
      said += bytes;
      const found = /http:\/\/127\.0\.0\.1:\d+/.exec(said);
      if (found) resolve(found[0]);
    });
    child.stderr.on('data', (bytes) => { said += bytes; });
    exited.then(() => reject(new Error(`gaugehost serve ended: ${said}`)));
  });
  return { origin: address, child, exited, said: () => said };
}

/* A GET sent as written (no "..", "%2e" or Host mended on the way): its
 * status. */
function rawGet(origin, pathText, host) {
  const { hostname, port } = new URL(origin);
  return new Promise((resolve, reject) => {
    const request = http.request({ hostname, port, path: pathText, headers: host ? { Host: host } : {} }, (res) => {
      res.resume();
      res.on('end', () => resolve(res.statusCode));
    });
    request.on('error', reject);
    request.end();
  });
}

const cases = [
  ['the page loads without a console error and draws every shown window, the radio hidden', async () => {
    const page = await openPage('');
    await page.evaluate(() => new Promise((r) => setTimeout(r, 500)));  // a few live ticks
    const state = await page.evaluate(() => Array.from(document.querySelectorAll('figure.window'))
      .map((f) => ({ hidden: f.hidden, id: f.querySelector('canvas').id })));
    if (state.length !== 2) throw new Error(`${state.length} windows on the page, expected 2`);
    if (state[0].hidden || !state[1].hidden) throw new Error(`windows shown: ${JSON.stringify(state)}`);
    const pixels = await canvasPixels(page, 0);
    const colours = new Set();
    for (let i = 0; i < pixels.length; i += 4 * 97) colours.add(pixels[i] << 16 | pixels[i + 1] << 8 | pixels[i + 2]);
    if (colours.size < 20) throw new Error(`the main window has ${colours.size} colours: not drawn`);
    const ticks = await page.evaluate(() => panel.tick);
    if (ticks < 2) throw new Error(`the live page ran ${ticks} ticks in half a second`);
    await page.close();
  }],

  ['each window after the demo script is the native host\'s picture of the same script, and its sound the native sound', async () => {
    const page = await openPage();
    await page.evaluate(() => { panel.audioLog = []; });
    for (const words of scriptLines(scriptPath)) {
      const snap = await play(page, words);
      if (!snap) continue;
      const want = readPng(path.join(nativeDir, snap.file));
      const got = await canvasPixels(page, snap.window);
      if (got.length !== want.rgba.length) throw new Error(`${snap.file}: window ${snap.window} is not ${want.width} x ${want.height}`);
      // The same code on both sides, so no pixel may differ: wasm's doubles
      // and floats round as x86-64's SSE does, and the two builds' sin and
      // cos have given the same needles.
      const { count, worst } = near(got, want.rgba, 0);
      if (count) throw new Error(`${snap.file}: ${count} channel values differ from the native picture (by up to ${worst})`);
    }
    // The waves' samples came after the first picture (sounds.bin): a
    // byte of them amiss and the mix differs.
    const want = readWav(path.join(nativeDir, 'clicks.wav'));
    const got = await page.evaluate(() => panel.audioLog);
    if (got.length !== want.length) throw new Error(`the page mixed ${got.length} samples, the native host ${want.length}`);
    const first = got.findIndex((v, i) => v !== want[i]);
    if (first >= 0) throw new Error(`sample ${first} is ${got[first]} on the page, ${want[first]} natively`);
    if (!want.some((v) => v !== 0)) throw new Error('the native run is silent: the script plays no sound');
    const violations = await page.evaluate(() => panel.violations());
    if (violations) throw new Error(`the host saw protocol violations:\n${violations}`);
    await page.close();
  }],

  ['a click on the avionics master shows the radio, and a knob click tunes its active window at the next tick', async () => {
    const page = await openPage();
    await page.evaluate(() => { panel.setTokenWord(panel.numbers.wordTokens.navFrequency, 0x1030); panel.step(1); });
    await clickCanvas(page, 0, 366, 68);
    const shown = await page.evaluate(() => [panel.shown(1), document.getElementById('window1').closest('figure').hidden]);
    if (!shown[0] || shown[1]) throw new Error(`after the avionics master's click the radio is ${JSON.stringify(shown)}`);
    await page.evaluate(() => panel.step(1));
    const region = async () => (await canvasPixels(page, 1)).filter((_, i) => {
      const p = i >> 2, x = p % 501, y = Math.floor(p / 501);
      return x >= 262 && x < 375 && y >= 8 && y < 50;  // the NAV active window
    });
    const before = await region();
    await clickCanvas(page, 1, 452, 107);
    const sent = await page.evaluate(() => document.getElementById('trace').textContent);
    if (!sent.includes('NAV set 0x1035')) throw new Error('the knob\'s key event is not in the list of what the gauges send');
    await page.evaluate(() => panel.step(1));
    const word = await page.evaluate(() => panel.tokenWord(27));
    if (word !== 0x1035) throw new Error(`NAV active is 0x${word.toString(16)} after the knob, expected 0x1035`);
    const after = await region();
    if (near(before, after, 0).count === 0) throw new Error('the NAV active window did not change at the next tick');
    await page.close();
  }],

  ['a start sequence makes sound in the roar\'s time window', async () => {
    const page = await openPage();
    const log = await page.evaluate(() => {
      panel.audioLog = [];
      panel.step(1);
      panel.click(0, 554, 278);  // engine-3 power ON
      panel.click(0, 446, 275);  // the fuel pump ON
      const press = panel.audioLog.length;
      panel.click(0, 370, 275);  // START
      panel.step(160);
      return { press, samples: panel.audioLog };
    });
    // The roar loop starts 102 ticks after the press and lasts 48.
    const from = log.press + Math.round(103 * SAMPLES_PER_TICK), to = log.press + Math.round(148 * SAMPLES_PER_TICK);
    if (log.samples.length < to) throw new Error(`only ${log.samples.length} samples went to the sound`);
    let peak = 0;
    for (let i = from; i < to; ++i) peak = Math.max(peak, Math.abs(log.samples[i]));
    if (peak < 1000) throw new Error(`the roar's window is silent (peak ${peak})`);
    await page.close();
  }],

  ['reset starts the panel afresh, and pause stops its clock', async () => {
    const fresh = await openPage();
    const want = [await canvasPixels(fresh, 0), await fresh.evaluate(() => [panel.tick, panel.shown(1)])];
    await fresh.close();
    const page = await openPage();
    await page.evaluate(() => {
      panel.click(0, 366, 68);  // the radio shown
      panel.click(0, 554, 278);  // power ON: the modules' own state moves
      panel.step(20);
    });
    await page.evaluate(() => panel.reset());
    const got = [await canvasPixels(page, 0), await page.evaluate(() => [panel.tick, panel.shown(1)])];
    if (JSON.stringify(got[1]) !== JSON.stringify(want[1])) throw new Error(`after reset: tick and radio ${got[1]}, expected ${want[1]}`);
    if (near(got[0], want[0], 0).count) throw new Error('after reset the main window is not as a fresh page draws it');
    await page.close();

    const live = await openPage('');
    await live.click('#pause');
    const paused = await live.evaluate(async () => {
      const tick = panel.tick;
      await new Promise((r) => setTimeout(r, 600));
      return [panel.paused, panel.tick - tick];
    });
    if (!paused[0] || paused[1] !== 0) throw new Error(`paused, the clock ran ${paused[1]} ticks`);
    await live.close();
  }],

  ['bad input (a click outside every window, NaN or nonsense typed into a control) changes nothing', async () => {
    const page = await openPage();
    await page.evaluate(() => panel.step(1));
    const state = () => page.evaluate(() => ({
      tokens: ['fuelMain', 'fuelAux', 'engine3Speed'].map((t) => panel.token(panel.numbers.tokens[t].id)),
      trace: document.getElementById('trace').children.length,
      radio: panel.shown(1),
    }));
    const before = await state();
    const pixels = await canvasPixels(page, 0);
    await page.mouse.click(1200, 880);  // the page, outside every window
    const reached = await page.evaluate(() => [panel.click(0, 5, 5), panel.click(7, 10, 10), panel.click(0, -40, 9999),
      panel.click(0, NaN, 3), panel.setToken(panel.numbers.tokens.fuelMain.id, NaN),
      panel.setToken(panel.numbers.tokens.engine3Speed.id, Infinity), panel.setToken(99, 1)]);
    if (reached.some(Boolean)) throw new Error(`bad calls were taken: ${JSON.stringify(reached)}`);
    for (const [name, text] of [['fuelMain', 'NaN'], ['fuelAux', '1e999'], ['engine3Speed', '-5'], ['engine3Speed', 'fast']]) {
      await page.click(`input[name="${name}"]`, { clickCount: 3 });
      await page.keyboard.type(text);
      await page.keyboard.press('Enter');
      const message = await page.evaluate(() => document.getElementById('control-message').textContent);
      if (!message.includes(text)) throw new Error(`typing ${text} into ${name} gave no message`);
    }
    const after = await state();
    if (JSON.stringify(after) !== JSON.stringify(before)) throw new Error(`changed: ${JSON.stringify(before)} -> ${JSON.stringify(after)}`);
    if (near(pixels, await canvasPixels(page, 0), 0).count) throw new Error('the main window changed');
    await page.close();
  }],

  ['during a reset the hook answers or waits; a control takes decimal numbers only and cuts a long one short', async () => {
    const page = await openPage();
    const got = await page.evaluate(async () => {
      const resetting = panel.reset();
      const during = [panel.token(panel.numbers.tokens.fuelMain.id), panel.shown(1), panel.tokenWord(panel.numbers.wordTokens.navFrequency)];  // the old panel answers
      const stepped = panel.step(5);  // these wait for the new one
      const clicked = panel.click(0, 366, 68);
      await resetting;
      return { during: during.map((v) => typeof v), clicked: await clicked, stepped: stepped instanceof Promise,
               tick: panel.tick, radio: panel.shown(1) };
    });
    const want = { during: ['number', 'boolean', 'number'], clicked: true, stepped: true, tick: 5, radio: true };
    if (JSON.stringify(got) !== JSON.stringify(want)) throw new Error(`during a reset: ${JSON.stringify(got)}, expected ${JSON.stringify(want)}`);

    const before = await page.evaluate(() => panel.token(panel.numbers.tokens.fuelMain.id));
    for (const text of ['0x10', '0b11', '1e3', '12.5.1', '9'.repeat(1 << 20)]) {
      const message = await page.evaluate((typed) => {
        const input = document.querySelector('input[name="fuelMain"]');
        input.value = typed;
        input.dispatchEvent(new Event('change'));
        return document.getElementById('control-message').textContent;
      }, text);
      if (!message.startsWith(`"${text.slice(0, 40)}`)) throw new Error(`typing ${text.slice(0, 40)} gave "${message.slice(0, 80)}"`);
      if (message.length > 200) throw new Error(`a ${text.length}-character value gave a ${message.length}-character message`);
    }
    if (await page.evaluate(() => panel.token(panel.numbers.tokens.fuelMain.id)) !== before) throw new Error('a refused value reached the panel');
    const taken = await page.evaluate(() => {
      const input = document.querySelector('input[name="fuelMain"]');
      input.value = '1500.5';
      input.dispatchEvent(new Event('change'));
      return [document.getElementById('control-message').textContent, panel.token(panel.numbers.tokens.fuelMain.id)];
    });
    if (taken[0] !== '' || taken[1] === before) throw new Error(`a decimal value was refused: ${JSON.stringify(taken)}`);
    await page.close();
  }],

  ['the fields take and show pounds and percent as the table writes them, and the gauges\' own units on request', async () => {
    const page = await openPage();
    const type = (name, text) => page.evaluate((n, t) => {
      const input = document.querySelector(`input[name="${n}"]`);
      input.value = t;
      input.dispatchEvent(new Event('change'));
      return [document.getElementById('control-message').textContent, panel.token(panel.numbers.tokens[n].id),
        input.value, document.getElementById('aircraft').textContent.replace(/\s+/g, ' ')];
    }, name, text);
    // [field, typed, taken (in the token's units) or null for refused, the table shows]
    const full = await page.evaluate(() => panel.numbers.tokens.engine3Speed.high);
    const lb = await page.evaluate(() => panel.numbers.tokens.fuelMain.perToken);
    const rows = [
      ['fuelMain', '12500 lb', 12500 / lb, '12,500 lb'],
      ['fuelMain', '12,000 lb', 12000 / lb, '12,000 lb'],
      ['fuelMain', '11000lbs', 11000 / lb, '11,000 lb'],
      ['fuelMain', '10000', 10000 / lb, '10,000 lb'],
      ['fuelMain', '10000 %', null],
      ['fuelMain', '1,00 lb', null],
      ['engine3Speed', '85 %', 0.85 * full, '85 %, '],
      ['engine3Speed', '100%', full, '100 %, '],
      ['engine3Speed', '101 %', null],
      ['engine3Speed', '50 lb', null],
    ];
    for (const [name, text, want, table] of rows) {
      const before = await page.evaluate((n) => panel.token(panel.numbers.tokens[n].id), name);
      const [message, value, , shown] = await type(name, text);
      if (want === null) {
        if (!message.startsWith(`"${text}"`) || value !== before) throw new Error(`"${text}" in ${name}: "${message}", the value ${value}`);
        continue;
      }
      if (message || Math.abs(value - want) > 1e-6 * want) throw new Error(`"${text}" in ${name}: "${message}", the value ${value}, not ${want}`);
      await page.evaluate(() => panel.step(1));
      const table2 = await page.evaluate(() => document.getElementById('aircraft').textContent.replace(/\s+/g, ' '));
      if (!table2.includes(table)) throw new Error(`"${text}" in ${name}: the table reads "${table2}"`);
    }
    const [, , shownPounds] = await type('fuelMain', '12500 lb');
    if (shownPounds !== '12500') throw new Error(`after 12500 lb the field shows "${shownPounds}"`);
    await page.click('#gauge-units');
    const [message, raw, shownRaw] = await type('fuelMain', '9000000');
    const label = await page.evaluate(() => document.querySelector('input[name="fuelMain"]').parentElement.textContent.trim());
    if (message || raw !== 9000000 || shownRaw !== '9000000' || !label.includes('gauge units')) throw new Error(`in gauge units: "${message}", ${raw}, "${shownRaw}", "${label}"`);
    await page.close();
  }],

  ['at 390 x 844 the page has no horizontal scroll, every window is visible, and a tap is a click', async () => {
    const page = await openPage('?manual', { width: 390, height: 844, isMobile: true, hasTouch: true });
    await page.evaluate(() => panel.step(1));
    await page.waitForFunction(() => document.getElementById('window0').closest('.stage'));
    const [x, y] = await onScreen(page, 0, 366, 68);  // the avionics master
    await page.touchscreen.tap(x, y);
    if (!await page.evaluate(() => panel.shown(1))) throw new Error('a tap on the avionics master did not show the radio');
    const layout = await page.evaluate(() => ({
      scroll: document.documentElement.scrollWidth,
      windows: Array.from(document.querySelectorAll('figure.window:not([hidden]) canvas')).map((c) => {
        const r = c.getBoundingClientRect();
        return { id: c.id, left: r.left, right: r.right, width: r.width };
      }),
    }));
    if (layout.scroll > 390) throw new Error(`the page is ${layout.scroll} px wide at 390`);
    if (layout.windows.length !== 2) throw new Error(`${layout.windows.length} windows shown, expected 2`);
    for (const w of layout.windows)
      if (w.left < 0 || w.right > 390 || w.width < 200) throw new Error(`${w.id} lies at ${w.left} to ${w.right}`);
    await page.close();
  }],

  ['on a phone each window is scaled to the width on its own, and a tap enlarges one so that every control is at least 24 px', async () => {
    const page = await openPage('?manual', { width: 390, height: 844, isMobile: true, hasTouch: true });
    await page.evaluate(() => { panel.click(0, 366, 68); panel.step(1); });  // the radio shown
    await areasOf(page, 1);
    const scales = () => page.evaluate(() => [0, 1].map((w) => {
      const c = document.getElementById('window' + w);
      return c.getBoundingClientRect().width / c.width;
    }));
    const room = await page.evaluate(() => document.getElementById('windows').clientWidth);
    const [main, radio] = await scales();
    const widths = await page.evaluate(() => [0, 1].map((w) => document.getElementById('window' + w).width));
    if (Math.abs(main * widths[0] - room) > 1 || Math.abs(radio * widths[1] - room) > 1)
      throw new Error(`in ${room} px the windows are scaled ${main.toFixed(2)} and ${radio.toFixed(2)}, not each to the width`);
    const areas = await areasOf(page, 1);
    const enlarge = await page.$('#window1 ~ .enlarge, figure:has(#window1) .enlarge');
    if (!enlarge || !await enlarge.isVisible()) throw new Error('the radio, its digits small, has no button to enlarge it');
    await enlarge.tap();
    const [, enlarged] = await scales();
    const smallestPx = Math.min(...areas.map((a) => Math.min(a.width, a.height))) * enlarged;
    if (smallestPx < 24 - 1e-9) throw new Error(`enlarged, the radio's smallest control is ${smallestPx.toFixed(1)} px`);
    const scroll = await page.evaluate(() => document.documentElement.scrollWidth);
    if (scroll > 390) throw new Error(`enlarged, the page is ${scroll} px wide at 390`);
    await enlarge.tap();
    const [, back] = await scales();
    if (Math.abs(back - radio) > 1e-6) throw new Error(`fitted again the radio is scaled ${back}, not ${radio}`);
    await page.close();
  }],

  ['the log takes the width beside the panel and wraps its lines; every text has a contrast of at least 4.5:1', async () => {
    const page = await openPage();
    await page.evaluate(() => { panel.click(0, 554, 278); panel.click(0, 446, 275); panel.click(0, 370, 275); panel.step(100); });
    const fit = await page.evaluate(() => {
      const main = document.querySelector('main').getBoundingClientRect();
      const trace = document.getElementById('trace');
      return { gap: main.right - trace.getBoundingClientRect().right, overflow: trace.scrollWidth - trace.clientWidth };
    });
    if (fit.gap > 40) throw new Error(`the log ends ${fit.gap} px short of the page's right edge`);
    if (fit.overflow > 0) throw new Error(`the log's lines stand ${fit.overflow} px out of it`);
    const poor = await page.evaluate(() => {
      const rgb = (text) => (text.match(/[\d.]+/g) || []).map(Number);
      const luminance = ([r, g, b]) => [r, g, b].map((v) => {
        const c = v / 255;
        return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
      }).reduce((sum, c, i) => sum + c * [0.2126, 0.7152, 0.0722][i], 0);
      const background = (element) => {
        for (let e = element; e; e = e.parentElement) {
          const c = rgb(getComputedStyle(e).backgroundColor);
          if (c.length === 3 || (c.length === 4 && c[3] > 0)) return c.slice(0, 3);
        }
        return [255, 255, 255];
      };
      const found = [];
      for (const e of document.querySelectorAll('body *')) {
        if (!e.offsetParent && getComputedStyle(e).position !== 'fixed') continue;
        if (![...e.childNodes].some((n) => n.nodeType === 3 && n.textContent.trim())) continue;
        if (e.closest('.visually-hidden')) continue;
        const [a, b] = [luminance(rgb(getComputedStyle(e).color).slice(0, 3)), luminance(background(e))];
        const ratio = (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
        if (ratio < 4.5) found.push(`${e.tagName.toLowerCase()}.${e.className} "${e.textContent.trim().slice(0, 20)}" ${ratio.toFixed(2)}`);
      }
      return found;
    });
    if (poor.length) throw new Error(`texts below 4.5:1: ${poor.slice(0, 5).join('; ')}`);
    await page.close();
  }],

  ['the screen view places each window where its position= puts it on the simulator\'s screen; the stacked view comes back', async () => {
    const page = await openPage();
    await page.evaluate(() => { panel.click(0, 366, 68); panel.step(1); });  // the radio shown
    await areasOf(page, 1);
    await page.click('#screen-view');
    await page.waitForFunction(() => document.getElementById('windows').classList.contains('screen-view'));
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(r)));
    const placed = await page.evaluate(() => {
      const screen = document.getElementById('windows').getBoundingClientRect();
      return [0, 1].map((w) => {
        const r = document.getElementById('window' + w).getBoundingClientRect();
        return { left: r.left - screen.left, right: screen.right - r.right, top: r.top - screen.top, bottom: screen.bottom - r.bottom };
      }).concat([{ ratio: screen.width / screen.height }]);
    });
    const [main, radio, screen] = placed;
    // The demo's main window is at position=7 (bottom, centred), the radio at 1 (top, centred); the screen 4:3.
    const wrong = [];
    if (Math.abs(main.left - main.right) > 2 || Math.abs(main.bottom) > 1) wrong.push(`main ${JSON.stringify(main)}`);
    if (Math.abs(radio.left - radio.right) > 2 || Math.abs(radio.top) > 1) wrong.push(`radio ${JSON.stringify(radio)}`);
    if (Math.abs(screen.ratio - 4 / 3) > 0.01) wrong.push(`screen ${screen.ratio}`);
    if (wrong.length) throw new Error(`on the screen view: ${wrong.join('; ')}`);
    await page.click('input[name="view"][value="stacked"]');
    const stacked = await page.evaluate(() => getComputedStyle(document.getElementById('window0').closest('figure')).position);
    if (stacked !== 'static') throw new Error(`back in the stacked view the windows are ${stacked}`);
    await page.close();
  }],

  ['tooltips and cursors name every area of the radio, and blank panel has neither', async () => {
    const page = await openPage();
    await page.evaluate(() => panel.click(0, 366, 68));
    const areas = await areasOf(page, 1);
    const { cursors } = await page.evaluate(() => panel.numbers);
    if (areas.length !== 32) throw new Error(`${areas.length} areas on the radio, expected 32`);
    const names = new Set();
    for (const a of areas) {
      const [x, y] = await onScreen(page, 1, a.x + (a.width >> 1), a.y + (a.height >> 1));
      await page.mouse.move(x, y);
      const [title, cursor] = await page.evaluate(() => [document.getElementById('window1').title, document.getElementById('window1').style.cursor]);
      if (title !== a.name || /area \d+$/.test(title)) throw new Error(`over ${a.name} the tooltip reads "${title}"`);
      const want = a.cursor === cursors.increase ? 'n-resize' : a.cursor === cursors.decrease ? 's-resize' : 'pointer';
      if (!cursor.endsWith(want)) throw new Error(`over ${a.name} the cursor is ${cursor.slice(-40)}, expected ${want}`);
      names.add(title);
    }
    if (names.size !== areas.length) throw new Error(`${names.size} names for ${areas.length} areas`);
    const [x, y] = await onScreen(page, 0, 5, 330);  // the main window's blank corner
    await page.mouse.move(x, y);
    const blank = await page.evaluate(() => [document.getElementById('window0').title, document.getElementById('window0').style.cursor]);
    if (blank[0] !== '' || blank[1] !== 'default') throw new Error(`over blank panel: tooltip "${blank[0]}", cursor ${blank[1]}`);
    await page.close();
  }],

  ['the wheel and a drag step the NAV knob and the NAV standby window as their sides do', async () => {
    const page = await openPage();
    await page.evaluate(() => { panel.setTokenWord(panel.numbers.wordTokens.navFrequency, 0x1030); panel.click(0, 366, 68); panel.step(1); });
    const areas = await areasOf(page, 1);
    const area = (name) => areas.find((a) => a.name === name);
    const over = async (a) => page.mouse.move(...await onScreen(page, 1, a.x + (a.width >> 1), a.y + (a.height >> 1)));
    const nav = () => page.evaluate(() => { panel.step(1); return panel.tokenWord(panel.numbers.wordTokens.navFrequency); });
    // The knob steps from the simulator's frequency, which the model sets at
    // the next tick: a tick after each step. Either half of the knob: up
    // steps as the right half does, down as the left.
    await over(area('NAV knob: active MHz -0.05'));
    await page.mouse.wheel({ deltaY: -100 });
    if (await nav() !== 0x1035) throw new Error('a wheel step up on the NAV knob did not give 110.35');
    await page.mouse.wheel({ deltaY: 100 });
    await nav();
    await page.mouse.wheel({ deltaY: 100 });
    if (await nav() !== 0x1025) throw new Error('two wheel steps down did not give 110.25');
    // A press on the right half, then a drag up of three steps.
    const knob = area('NAV knob: active MHz +0.05');
    const [x, y] = await onScreen(page, 1, knob.x + (knob.width >> 1), knob.y + (knob.height >> 1));
    await page.mouse.move(x, y);
    await page.mouse.down();
    await nav();
    for (let i = 1; i <= 3; ++i) {
      await page.mouse.move(x, y - 13 * i);
      await nav();
    }
    await page.mouse.up();
    if (await nav() !== 0x1045) throw new Error('a press and a drag up of 3 steps did not give 110.45');
    // The standby window is the gauge's own: its picture shows the step.
    const standby = area('NAV standby MHz +1');
    const picture = async () => (await canvasPixels(page, 1)).filter((_, i) => {
      const p = i >> 2, px = p % 501, py = Math.floor(p / 501);
      return px >= standby.x - 25 && px < standby.x + 75 && py >= standby.y && py < standby.y + standby.height;
    });
    const before = await picture();
    await over(standby);
    await page.mouse.wheel({ deltaY: -100 });
    await page.evaluate(() => panel.step(1));
    if (near(before, await picture(), 0).count === 0) throw new Error('a wheel step on the NAV standby window changed nothing there');
    await page.close();
  }],

  ['each window takes the keyboard: arrows choose an area, Enter presses it, Up and Down step it', async () => {
    const page = await openPage();
    await page.evaluate(() => { panel.setTokenWord(panel.numbers.wordTokens.navFrequency, 0x1030); panel.click(0, 366, 68); panel.step(1); });
    const areas = await areasOf(page, 1);
    const label = await page.evaluate(() => document.getElementById('window1').getAttribute('aria-label'));
    if (!label.startsWith('Radio: 32 controls')) throw new Error(`the radio's accessible name is "${label}"`);
    await page.focus('#window1');
    const knob = areas.findIndex((a) => a.name === 'NAV knob: active MHz +0.05');
    for (let i = 0; i < knob; ++i) await page.keyboard.press('ArrowRight');
    const said = await page.evaluate(() => document.getElementById('focus-name').textContent);
    if (!said.startsWith('NAV knob: active MHz +0.05')) throw new Error(`focused: "${said}"`);
    for (const key of ['Enter', 'ArrowUp', 'ArrowDown', 'ArrowDown', 'ArrowDown']) {
      await page.keyboard.press(key);
      await page.evaluate(() => panel.step(1));  // the model sets the frequency at the tick
    }
    const word = await page.evaluate(() => panel.tokenWord(panel.numbers.wordTokens.navFrequency));
    if (word !== 0x1025) throw new Error(`Enter, Up and three Downs on the NAV knob gave 0x${word.toString(16)}, expected 0x1025`);
    await page.close();
  }],

  ['the keyboard goes through a window in the panel file\'s order, gauge by gauge and area by area; Home, End, and Page Down to the next window', async () => {
    const page = await openPage();
    await page.evaluate(() => { panel.click(0, 366, 68); panel.step(1); });  // the radio shown too
    const areas = await areasOf(page, 0);
    const gaugeOf = new Map(areas.map((a) => [a.name, a.gauge]));
    const fileOrder = ['Vantor.fuel', 'Vantor.avmaster.gau', 'engine3_power', 'MOX Jet Engine 3 Starter', 'MOX Jet Engine 3 Fuel Pump']
      .filter((g) => areas.some((a) => a.gauge === g));
    const focused = () => page.evaluate(() => document.getElementById('focus-name').textContent.replace(/ \(\d+ of .*$/, ''));
    await page.focus('#window0');
    const names = [await focused()];
    for (let i = 1; i < areas.length; ++i) {
      await page.keyboard.press('ArrowRight');
      names.push(await focused());
    }
    const gauges = names.map((n) => gaugeOf.get(n)).filter((g, i, all) => i === 0 || all[i - 1] !== g);
    if (JSON.stringify(gauges) !== JSON.stringify(fileOrder)) throw new Error(`Right goes through ${JSON.stringify(gauges)}, not the file's ${JSON.stringify(fileOrder)}`);
    if (new Set(names).size !== areas.length) throw new Error(`Right reached ${new Set(names).size} of ${areas.length} areas`);
    await page.keyboard.press('Home');
    if (await focused() !== names[0]) throw new Error(`Home chose "${await focused()}", not "${names[0]}"`);
    await page.keyboard.press('End');
    if (await focused() !== names[names.length - 1]) throw new Error(`End chose "${await focused()}", not "${names[names.length - 1]}"`);
    await page.keyboard.press('PageDown');
    const active = await page.evaluate(() => document.activeElement.id);
    if (active !== 'window1') throw new Error(`Page Down moved the focus to "${active}", not the radio`);
    await page.keyboard.press('PageDown');
    if (await page.evaluate(() => document.activeElement.id) !== 'window0') throw new Error('Page Down from the last window does not come round to the first');
    await page.close();
  }],

  ['a box outlines every clickable area with its name; over a window its title shows the pointer\'s design coordinates', async () => {
    const page = await openPage();
    const areas = await areasOf(page, 0);
    await page.click('#outline-areas');
    const outlines = await page.$$eval('#window0 ~ .outlines .outline', (boxes) => boxes.map((b) => {
      const r = b.getBoundingClientRect();
      return { name: b.textContent, x: r.x, y: r.y, width: r.width, height: r.height };
    }));
    if (outlines.length !== areas.length) throw new Error(`${outlines.length} outlines for ${areas.length} areas`);
    const canvas = await page.$eval('#window0', (c) => { const r = c.getBoundingClientRect(); return { x: r.x, y: r.y, scale: r.width / c.width }; });
    areas.forEach((a, i) => {
      const o = outlines[i];
      const want = { x: canvas.x + a.x * canvas.scale, y: canvas.y + a.y * canvas.scale };
      if (o.name !== a.name || Math.abs(o.x - want.x) > 1 || Math.abs(o.y - want.y) > 1)
        throw new Error(`the outline of "${a.name}" is ${JSON.stringify(o)}, expected at ${JSON.stringify(want)}`);
    });
    await page.click('#outline-areas');
    if (await page.$('#window0 ~ .outlines')) throw new Error('the outlines stay after the box is cleared');

    // [design x, y] under the pointer, and what the title then shows.
    for (const [x, y] of [[0, 0], [123, 45], [600, 300]]) {
      const [px, py] = await onScreen(page, 0, x, y);
      await page.mouse.move(px, py);
      const at = await page.$eval('#window0', (c) => c.closest('figure').querySelector('.at').textContent);
      if (at !== `x ${x}, y ${y}`) throw new Error(`over design ${x}, ${y} the title shows "${at}"`);
    }
    await page.mouse.move(1, 1);
    if (await page.$eval('#window0', (c) => c.closest('figure').querySelector('.at').textContent) !== '') throw new Error('the coordinates stay when the pointer leaves');
    await page.close();
  }],

  ['the help names the start order and the controls, closes, and stays closed', async () => {
    const page = await openPage();
    await page.waitForFunction(() => document.getElementById('help-controls').children.length > 0);
    const text = await page.evaluate(() => document.getElementById('help').textContent);
    for (const want of ['power switch', 'fuel pump', 'START', 'NAV standby MHz (up and down)', 'Avionics master'])
      if (!text.includes(want)) throw new Error(`the help does not say "${want}"`);
    await page.click('#help-close');
    if (!await page.evaluate(() => document.getElementById('help').hidden)) throw new Error('the help did not close');
    await page.reload();
    await page.evaluate(() => window.panel.ready);
    if (!await page.evaluate(() => document.getElementById('help').hidden)) throw new Error('the help opened again after a reload');
    await page.click('#help-open');
    if (await page.evaluate(() => document.getElementById('help').hidden)) throw new Error('the Help button did not open it');
    await page.close();
  }],

  ['the volume and mute set the level of the sound, before and after it starts', async () => {
    const page = await openPage('');
    await page.evaluate(() => { const v = document.getElementById('volume'); v.value = '40'; v.dispatchEvent(new Event('input')); });
    await page.keyboard.press('Shift');  // a gesture: the sound starts
    await page.waitForFunction(() => panel.soundOutput !== null);
    const level = () => page.evaluate(() => panel.soundOutput.gain.value);
    if (Math.abs(await level() - 0.4) > 1e-6) throw new Error(`volume 40 gave level ${await level()}`);
    await page.click('#mute');
    if (await level() !== 0) throw new Error(`muted, the level is ${await level()}`);
    await page.click('#mute');
    if (Math.abs(await level() - 0.4) > 1e-6) throw new Error(`unmuted, the level is ${await level()}`);
    await page.close();
  }],

  ['the fullscreen button shows the windows alone, scaled to the screen', async () => {
    const page = await openPage();
    await page.waitForFunction(() => document.getElementById('window0').closest('.stage'));
    await page.click('#fullscreen');
    await page.waitForFunction(() => document.fullscreenElement === document.getElementById('windows'));
    // The change's event comes a frame after the element is set.
    await page.waitForFunction(() => document.getElementById('fullscreen').textContent !== 'Full screen',
      { timeout: 2000 }).catch(() => {});
    const state = await page.evaluate(() => [document.getElementById('fullscreen').textContent,
      document.getElementById('window0').getBoundingClientRect().width, window.innerWidth]);
    if (state[0] !== 'Leave full screen') throw new Error(`in full screen the button reads "${state[0]}"`);
    if (state[1] > state[2] || state[1] < 644) throw new Error(`the main window is ${state[1]} px wide on a ${state[2]} px screen`);
    await page.evaluate(() => document.exitFullscreen());
    await page.waitForFunction(() => !document.fullscreenElement);
    await page.close();
  }],

  ['a private panel file, chosen with its background, runs and draws each gauge where its file says, as gaugehost panel does; a button brings the demo back', async () => {
    const cfg = ['[Window Titles]', 'Window00=Mine', '[Window00]', 'file=back.bmp', 'size_mm=500,300', 'shade=dark',
      // Sized and unsized, overlapping, one hanging over the right edge.
      'gauge00=Vantor.fuel-l!Vantor.fuel, 260, 30, 200', 'gauge01=mox_fuelpump!MOX Jet Engine 3 Fuel Pump, 40, 150',
      'gauge02=engine3_power!engine3_power, 430, 200'].join('\n');
    const dir = folderWith({ 'mine.cfg': cfg, 'back.bmp': fs.readFileSync(path.join(root, 'panels/demo/panel.bmp')) });
    const drawn = folderWith({});
    execFileSync(GAUGEHOST, ['panel', path.join(dir, 'mine.cfg'), '--out', drawn, '--modules', NATIVE_MODULES], { stdio: 'pipe' });
    const want = readPng(path.join(drawn, 'Mine.png'));

    const page = await openPage();
    const said = await chooseFiles(page, [path.join(dir, 'mine.cfg'), path.join(dir, 'back.bmp')]);
    // The key this host does not know is noted, by its line, as gaugehost panel notes it.
    if (!said.startsWith('Running mine.cfg') || !said.includes('mine.cfg:6:')) throw new Error(`the page said "${said}"`);
    await page.evaluate(() => panel.step(1));
    const shape = await page.evaluate(() => [panel.windowCount(), document.getElementById('panel-title').textContent]);
    if (JSON.stringify(shape) !== '[1,"mine.cfg"]') throw new Error(`the page shows ${JSON.stringify(shape)}`);
    const got = await canvasPixels(page, 0);
    if (got.length !== want.rgba.length) throw new Error(`the window is not ${want.width} x ${want.height}`);
    const { count, worst } = near(got, want.rgba, 0);
    if (count) throw new Error(`${count} channel values differ from gaugehost's picture of the same file (by up to ${worst})`);

    await page.click('#demo');
    await page.waitForFunction(() => panel.windowCount() === 2);
    const back = await page.evaluate(() => [document.getElementById('panel-title').textContent, document.getElementById('demo').hidden]);
    if (JSON.stringify(back) !== '["Demo panel",true]') throw new Error(`back at the demo the page shows ${JSON.stringify(back)}`);
    await page.close();
  }],

  ['choices of files add up: every missing background named at once, chosen alone they join the panel file, and an edited panel file chosen alone keeps them', async () => {
    const cfg = (title) => ['[Window Titles]', `Window00=${title}`, '[Window00]', 'file=one.bmp', 'size_mm=300,200',
      'gauge00=Vantor.fuel-l!Vantor.fuel, 20, 20', '[Window01]', 'file=two.bmp', 'size_mm=300,200', ''].join('\n');
    const background = fs.readFileSync(path.join(root, 'panels/demo/panel.bmp'));
    const dir = folderWith({ 'adds.cfg': cfg('First'), 'one.bmp': background, 'two.bmp': background });
    const page = await openPage();
    const lacking = await chooseFiles(page, [path.join(dir, 'adds.cfg')]);
    for (const want of ['adds.cfg:4:', 'adds.cfg:8:', 'Missing: one.bmp, two.bmp', 'added to the files given'])
      if (!lacking.includes(want)) throw new Error(`the panel file alone is answered "${lacking}", without "${want}"`);
    const added = await chooseFiles(page, [path.join(dir, 'one.bmp'), path.join(dir, 'two.bmp')]);
    if (!added.startsWith('Running adds.cfg')) throw new Error(`the backgrounds chosen after it are answered "${added}"`);
    fs.writeFileSync(path.join(dir, 'adds.cfg'), cfg('Second'));
    const edited = await chooseFiles(page, [path.join(dir, 'adds.cfg')]);
    const caption = await page.evaluate(() => document.querySelector('figure.window figcaption').textContent);
    if (!edited.startsWith('Running adds.cfg') || caption !== 'Second') throw new Error(`the edited file chosen alone: "${edited}", window "${caption}"`);
    await page.close();
  }],

  ['a bad panel file shows its file and line on the page, and the panel running goes on', async () => {
    const window = (gauge, extra = '') => `[Window00]\nsize_mm=300,200\n${extra}gauge00=${gauge}\n`;
    const rows = [
      // [what is wrong, the file, what the message must say]
      ['a malformed number', window('Vantor.fuel-l!Vantor.fuel, 10, ten'), ['bad.cfg:3:']],
      ['a key before any section', 'size_mm=300\n', ['bad.cfg:1:']],
      ['a gauge its module does not have', window('Vantor.fuel-l!Fuel, 0, 0'), ['bad.cfg:3:', 'Vantor.fuel']],
      ['a background not given', window('Vantor.fuel-l!Vantor.fuel, 0, 0', 'file=missing.bmp\n'), ['bad.cfg:3:', 'missing.bmp']],
    ];
    const page = await openPage();
    for (const [what, text, want] of rows) {
      const dir = folderWith({ 'bad.cfg': text });
      const said = await chooseFiles(page, [path.join(dir, 'bad.cfg')]);
      const missing = want.filter((w) => !said.includes(w));
      if (missing.length) throw new Error(`${what}: the page said "${said}", without ${missing.join(', ')}`);
    }
    // Dropped on the page instead of chosen: the same reader, the same message.
    const dropped = await page.evaluate(async () => {
      const message = document.getElementById('own-message');
      message.textContent = '';
      const files = new DataTransfer();
      files.items.add(new File(['[Window00]\nsize_mm=300,200\nvisible=maybe\n'], 'dropped.cfg'));
      document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: files, bubbles: true, cancelable: true }));
      while (!message.textContent || message.textContent.startsWith('Opening')) await new Promise((r) => setTimeout(r, 20));
      return message.textContent;
    });
    if (!dropped.includes('dropped.cfg:3:')) throw new Error(`a dropped bad file: the page said "${dropped}"`);
    const still = await page.evaluate(() => [panel.windowCount(), document.getElementById('panel-title').textContent]);
    if (JSON.stringify(still) !== '[2,"Demo panel"]') throw new Error(`after the bad files the page shows ${JSON.stringify(still)}`);
    await page.close();
  }],

  ['the log names events, folds 100 alike into one line, holds still on request and filters by source', async () => {
    const page = await openPage();
    const lines = () => page.evaluate(() => Array.from(document.querySelectorAll('#trace li'))
      .filter((li) => li.offsetParent !== null).map((li) => li.textContent));
    // With the pump off the pump gauge complains once a tick.
    await page.evaluate(() => panel.step(100));
    const complaint = (await lines()).filter((l) => l.includes('engine 3: fuel pump not running'));
    if (complaint.length !== 1 || !complaint[0].endsWith('\u00d7100')) throw new Error(`100 complaints are listed as ${JSON.stringify(complaint)}`);

    await page.click('#hold');
    const held = await lines();
    await page.evaluate(() => panel.step(10));
    if (JSON.stringify(await lines()) !== JSON.stringify(held)) throw new Error('the held list changed');
    const note = await page.evaluate(() => document.getElementById('log-note').textContent);
    if (!note.includes('10 new')) throw new Error(`held, the note says "${note}"`);
    await page.click('#hold');
    if (!(await lines()).some((l) => l.endsWith('\u00d7110'))) throw new Error('going on, the held events are not counted in');

    // Engine 3 lit: the model's lines give its speed in whole percent.
    await page.evaluate(() => { panel.click(0, 554, 278); panel.click(0, 446, 275); panel.click(0, 370, 275); panel.step(130); });
    const model = (await lines()).filter((l) => l.includes('engine 3 lighting up'));
    if (model.length !== 1 || !/lighting up: \d+ %\u00d7\d+$/.test(model[0])) throw new Error(`the spool is listed as ${JSON.stringify(model)}`);
    await page.click('#show-gauges');
    const onlyModel = await page.evaluate(() => Array.from(document.querySelectorAll('#trace li'))
      .filter((li) => li.offsetParent !== null).map((li) => li.className));
    if (!onlyModel.length || onlyModel.some((c) => c !== 'model')) throw new Error(`filtered to the model, the list shows ${JSON.stringify(onlyModel)}`);
    const table = await page.evaluate(() => document.getElementById('aircraft').textContent.replace(/\s+/g, ' '));
    if (!/Engine 3 ?\d+ %, lighting/.test(table)) throw new Error(`the aircraft table says "${table}"`);
    await page.close();
  }],

  ['gaugehost serve runs the panel of a folder, follows its edits on disk keeping windows and values, keeps the last good panel through a broken edit, lists every window, and serves nothing outside the folder', async () => {
    const cfg = (title) => ['[Window Titles]', `Window00=${title}`, 'Window01=GPS', '[Window00]', 'size_mm=300,200',
      'ident=10', 'gauge00=Vantor.fuel-l!Vantor.fuel, 20, 20', '[Window01]', 'size_mm=200,150', 'visible=0', 'ident=60',
      'gauge00=mox_fuelpump!MOX Jet Engine 3 Fuel Pump, 10, 10', ''].join('\n');
    const dir = folderWith({ 'served.cfg': cfg('Main'), 'secret.txt': 'not for the page' });
    const outside = folderWith({ 'outside.bmp': 'outside' });
    fs.symlinkSync(path.join(outside, 'outside.bmp'), path.join(dir, 'link.bmp'));
    const served = await gaugehostServe(path.join(dir, 'served.cfg'));
    try {
      // [request, Host header, status]
      const requests = [
        ['/panel/served.cfg', null, 200],
        ['/panel/../served.cfg', null, 404],
        ['/panel/%2e%2e/index.html', null, 404],
        ['/panel/%2E%2E%2Fserved.cfg', null, 404],
        ['/panel/link.bmp', null, 404],
        ['/panel/', null, 404],
        ['/panel/' + encodeURIComponent(path.join(outside, 'outside.bmp')), null, 404],
        ['/../../etc/passwd', null, 404],
        ['/', 'localhost:1', 200],
        ['/', 'gauges.example', 403],
        ['/panel/served.cfg', 'gauges.example:80', 403],
      ];
      for (const [what, host, want] of requests) {
        const got = await rawGet(served.origin, what, host);
        if (got !== want) throw new Error(`GET ${what}${host ? ' (Host ' + host + ')' : ''} answered ${got}, not ${want}`);
      }

      const page = await browser.newPage();
      page.on('console', (m) => { if (m.type() === 'error') consoleErrors.push(m.text()); });
      await page.setViewport({ width: 1280, height: 900 });
      await page.goto(served.origin + '/?manual');
      await page.waitForFunction(() => document.getElementById('panel-title').textContent === 'served.cfg', { timeout: 15000 });
      const captions = () => page.evaluate(() => Array.from(document.querySelectorAll('figure.window'))
        .map((f) => `${f.querySelector('figcaption').textContent}${f.hidden ? ' (hidden)' : ''}`).join(', '));
      if (await captions() !== 'Main, GPS (hidden)') throw new Error(`served, the page shows ${await captions()}`);

      // The pop-up no gauge opens, opened from the list of windows.
      const list = await page.$$eval('#window-list li', (items) => items.map((i) => i.textContent.trim()));
      if (JSON.stringify(list) !== '["Main ident 10","GPS ident 60"]') throw new Error(`the window list reads ${JSON.stringify(list)}`);
      await page.click('#window-list li:nth-child(2) input');
      await page.waitForFunction(() => !document.getElementById('window1').closest('figure').hidden);
      const fuel = await page.evaluate(async () => { await panel.setToken(panel.numbers.tokens.fuelMain.id, 1234567); return panel.numbers.tokens.fuelMain.id; });

      // An edit on disk: seen without a touch, the GPS still open, the fuel as set.
      fs.writeFileSync(path.join(dir, 'served.cfg'), cfg('Main, edited'));
      await page.waitForFunction(() => document.querySelector('figure.window figcaption').textContent === 'Main, edited', { timeout: 5000 })
        .catch(async () => { throw new Error(`after the edit the page shows ${await captions()}`); });
      if (await captions() !== 'Main, edited, GPS') throw new Error(`after the edit the page shows ${await captions()}`);
      const kept = await page.evaluate((id) => panel.token(id), fuel);
      if (kept !== 1234567) throw new Error(`after the edit MAIN fuel is ${kept}, not the 1234567 set before`);

      // A broken edit: its mistake at its line, the last good panel running on.
      fs.writeFileSync(path.join(dir, 'served.cfg'), cfg('Broken').replace('size_mm=300,200', 'size_mm=three'));
      await page.waitForFunction(() => document.getElementById('own-message').textContent.includes('does not load'), { timeout: 5000 })
        .catch(async () => { throw new Error(`after a broken edit the page says "${await page.evaluate(() => document.getElementById('own-message').textContent)}"`); });
      const said = await page.evaluate(() => document.getElementById('own-message').textContent);
      if (!said.includes('served.cfg:5:')) throw new Error(`the broken edit is said as "${said}"`);
      if (await captions() !== 'Main, edited, GPS') throw new Error(`after a broken edit the page shows ${await captions()}`);
      await page.close();
    } finally {
      served.child.kill('SIGINT');
    }
    const end = await served.exited;
    if (end.code !== 0 || !served.said().includes('stopped')) throw new Error(`Ctrl-C ended gaugehost serve with ${JSON.stringify(end)}: ${served.said()}`);
  }],

  ['opened as a file, the page says it must be served and how', async () => {
    const page = await browser.newPage();  // the refused fetch's console error is the point here
    await page.goto('file://' + path.resolve(siteDir, 'index.html'));
    await page.waitForFunction(() => document.getElementById('status').textContent.includes('served'), { timeout: 5000 });
    const said = await page.evaluate(() => document.getElementById('status').textContent);
    if (!said.includes('python3 -m http.server -d dist/web')) throw new Error(`the page says "${said}"`);
    await page.close();
  }],

  ['a file the server does not have or never sends is said on the page: without the program nothing loads, without the sounds the panel runs silent', async () => {
    // A file answered 404, or never answered at all.
    for (const [file, answer, said] of [['panel.wasm', 404, 'The panel did not load: panel.wasm: 404'],
      ['sounds.bin', 404, 'Running, without sound: sounds.bin: 404'],
      ['sounds.bin', null, 'Running, without sound: sounds.bin: not all in within 10 s']]) {
      const page = await browser.newPage();  // the 404's console error is the point here
      await page.setRequestInterception(true);
      page.on('request', (request) => {
        if (!request.url().endsWith('/' + file)) request.continue();
        else if (answer) request.respond({ status: answer, body: '' });
      });
      await page.goto(origin + '/');
      await page.waitForFunction((s) => document.getElementById('status').textContent.startsWith(s), { timeout: 15000 }, said)
        .catch(async () => {
          throw new Error(`without ${file} the page says "${await page.evaluate(() => document.getElementById('status').textContent)}"`);
        });
      await page.close();
    }
  }],

  ['a sounds.bin that stalls after its headers, or is far larger than the program takes, leaves the panel running silent, the large one refused before it is read whole', async () => {
    const stalled = [];  // the answers held open, closed at the end
    let sent = 0;        // bytes of the endless answer the server got out
    const answers = {
      // Headers and a few bytes, then nothing: the 10 s cover the body too.
      'stalls': (req, res) => {
        res.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': '100000' });
        res.write(Buffer.alloc(1000));
        stalled.push(res);
      },
      // 600 MB declared: refused by the declaration alone.
      'declares-600-mb': (req, res) => {
        res.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': String(600 * 1048576) });
        res.write(Buffer.alloc(65536));
        stalled.push(res);
      },
      // No declared size and no end: refused as soon as more than the program takes has come.
      'never-ends': (req, res) => {
        res.writeHead(200, { 'Content-Type': 'application/octet-stream' });
        const chunk = Buffer.alloc(1 << 20);
        const more = () => {
          while (!res.destroyed && sent < 600 * 1048576) {
            sent += chunk.length;
            if (!res.write(chunk)) return res.once('drain', more);
          }
          res.end();
        };
        res.on('close', () => res.destroy());
        more();
      },
    };
    const rows = [
      // [answer, what the page must say]
      ['stalls', 'Running, without sound: sounds.bin: not all in within 10 s'],
      ['declares-600-mb', `Running, without sound: sounds.bin has ${600 * 1048576} bytes where the program takes`],
      ['never-ends', 'Running, without sound: sounds.bin has more than'],
    ];
    try {
      for (const [answer, said] of rows) {
        // A server of its own, so that the page's sounds.bin is this answer.
        const site = await serve(siteDir, { '/sounds.bin': answers[answer] });
        const page = await browser.newPage();
        try {
          await page.goto(`http://127.0.0.1:${site.address().port}/`);
          await page.waitForFunction((s) => document.getElementById('status').textContent.startsWith(s), { timeout: 15000 }, said)
            .catch(async () => {
              throw new Error(`with a sounds.bin that ${answer} the page says "${await page.evaluate(() => document.getElementById('status').textContent)}"`);
            });
        } finally {
          await page.close();
          for (const res of stalled) res.destroy();
          site.close();
        }
      }
      if (sent >= 600 * 1048576) throw new Error('the page read all 600 MB of the endless sounds.bin before refusing it');
    } finally {
      for (const res of stalled) res.destroy();
    }
  }],

  ['files of one\'s own panel are taken by their plain names only: a name with a folder in it is refused, and the panel running goes on', async () => {
    const page = await openPage();
    const cfg = new TextEncoder().encode('[Window00]\nsize_mm=300,200\ngauge00=Vantor.fuel-l!Vantor.fuel, 0, 0\n');
    for (const name of ['../fonts/x.ttf', '../x.bmp', 'sub/x.bmp', '..\\x.bmp', '..']) {
      const said = await page.evaluate((cfg, name) => panel.open({
        panel: 'mine.cfg', files: [{ name: 'mine.cfg', bytes: new Uint8Array(cfg) }, { name, bytes: new Uint8Array(4) }],
      }).then(() => 'opened', (error) => error.message), Array.from(cfg), name);
      if (!said.includes(`"${name}" is not a plain file name`)) throw new Error(`a file named ${name}: the page said "${said}"`);
    }
    const still = await page.evaluate(() => [panel.windowCount(), document.getElementById('panel-title').textContent]);
    if (JSON.stringify(still) !== '[2,"Demo panel"]') throw new Error(`after the refused names the page shows ${JSON.stringify(still)}`);
    await page.close();
  }],
];

// ---- Figures: one tick's time, time to first picture, transfer size ----

async function figures() {
  const rows = [];
  const page = await openPage();
  await page.evaluate(() => {
    panel.click(0, 366, 68);  // the radio shown: every window drawn
    panel.setToken(panel.numbers.tokens.fuelMain.id, 6000000);
    panel.click(0, 554, 278);
    panel.click(0, 446, 275);
    panel.click(0, 370, 275);
    panel.step(3000);
  });
  const stats = await page.evaluate(() => panel.stats());
  rows.push(['one panel tick, median (every gauge updated, both windows drawn)', `${stats.medianMs.toFixed(2)} ms`]);
  rows.push(['one panel tick, 95th percentile', `${stats.p95Ms.toFixed(2)} ms`]);
  rows.push(['of which gauges and model alone, median', `${stats.stepMedianMs.toFixed(2)} ms`]);
  rows.push([`one panel tick, mean of ${stats.ticks}`, `${stats.meanMs.toFixed(3)} ms`]);
  rows.push(['of which gauges and model alone, mean', `${stats.stepMeanMs.toFixed(3)} ms`]);
  await page.close();
  // A browser's first page is slower than any after it (its caches, its
  // processes): that load is left out. Loads on a shared machine vary by
  // tens of milliseconds, hence the median of many.
  const LOADS = 15;
  const times = [], shown = [], fetched = [], starting = [], drawing = [];
  for (let i = -1; i < LOADS; ++i) {
    const p = await openPage('');
    await p.waitForFunction(() => panel.stats().firstShownMs !== null);
    const stats = await p.evaluate(() => panel.stats());
    // The page's marks: the gauges' start, and the first drawing after it.
    const mark = (name) => p.evaluate((n) => performance.getEntriesByName(n)[0].startTime, name);
    const started = await mark('panel:started');
    // When the program's last byte arrived: what is left after it is compiling and starting.
    const arrived = await p.evaluate(() => Math.max(...performance.getEntriesByType('resource')
      .filter((e) => e.name.endsWith('/panel.wasm')).map((e) => e.responseEnd)));
    if (i >= 0) {
      times.push(stats.firstPictureMs);
      shown.push(stats.firstShownMs);
      starting.push(started - await mark('panel:runtime'));
      drawing.push(stats.firstPictureMs - started);
      fetched.push(arrived);
    }
    await p.close();
  }
  const median = (list) => list.sort((a, b) => a - b)[list.length >> 1];
  rows.push([`time to first picture, median of ${LOADS} loads from 127.0.0.1`, `${median(times).toFixed(0)} ms`]);
  rows.push(['of which until the program has arrived, median', `${median(fetched).toFixed(0)} ms`]);
  rows.push(['of which starting the gauges, median', `${median(starting).toFixed(0)} ms`]);
  rows.push(['of which drawing the first windows after that, median', `${median(drawing).toFixed(0)} ms`]);
  rows.push(['time to the frame that shows the first picture, median', `${median(shown).toFixed(0)} ms`]);
  // sounds.bin is fetched after the first picture; the rest before it.
  const size = { all: [0, 0], first: [0, 0] };
  for (const f of fs.readdirSync(siteDir)) {
    if (f === 'README.md') continue;  // linked from the page, never loaded by it
    const bytes = fs.readFileSync(path.join(siteDir, f));
    for (const part of f === 'sounds.bin' ? ['all'] : ['all', 'first']) {
      size[part][0] += zlib.gzipSync(bytes, { level: 9 }).length;
      size[part][1] += bytes.length;
    }
  }
  const kb = ([packed, raw]) => `${(packed / 1024).toFixed(0)} KB (${(raw / 1024).toFixed(0)} KB uncompressed)`;
  rows.push(['page transfer size, gzip', kb(size.all)]);
  rows.push(['of which before the first picture (all but sounds.bin)', kb(size.first)]);
  for (const [what, value] of rows) console.log(`| ${what} | ${value} |`);
}

/* The live page a few seconds into a start, the radio shown, at a
 * desktop's size and a phone's, into web-desktop.png and web-phone.png. */
async function takeScreenshots(folder) {
  fs.mkdirSync(folder, { recursive: true });
  for (const [name, viewport] of [['web-desktop.png', { width: 1280, height: 1040 }],
    ['web-phone.png', { width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 2 }]]) {
    await takeScreenshot(path.join(folder, name), viewport);
  }
}

async function takeScreenshot(file, viewport) {
  const page = await openPage('', viewport);
  await page.waitForFunction(() => document.getElementById('window0').closest('.stage'));
  await clickCanvas(page, 0, 366, 68);
  await clickCanvas(page, 1, 452, 107);
  await clickCanvas(page, 0, 554, 278);
  await clickCanvas(page, 0, 446, 275);
  await clickCanvas(page, 0, 370, 275);
  await page.evaluate(() => new Promise((r) => setTimeout(r, 9000)));
  // On a phone the help fills the first screen: the picture shows the panel.
  if (viewport.isMobile) await page.click('#help-close');
  await page.evaluate(() => window.scrollTo(0, 0));
  await page.screenshot({ path: file });
  await page.close();
}

(async () => {
  server = await serve(siteDir);
  origin = `http://127.0.0.1:${server.address().port}`;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'gauge-web-chromium-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  browser = await puppeteer.launch({ executablePath: CHROMIUM, headless: true, args });
  let failed = 0;
  try {
    if (screenshot) {
      await takeScreenshots(screenshot);
    } else if (measure) {
      await figures();
    } else {
      for (const [name, run] of cases) {
        if (only && !name.includes(only)) continue;
        const errorsBefore = consoleErrors.length;
        try {
          await run();
          if (consoleErrors.length > errorsBefore) throw new Error('console: ' + consoleErrors.slice(errorsBefore).join('; '));
          console.log(`ok: ${name}`);
        } catch (error) {
          ++failed;
          console.log(`FAILED: ${name}\n  ${error.message}`);
        }
      }
    }
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
    for (const dir of folders) fs.rmSync(dir, { recursive: true, force: true });
  }
  if (failed) {
    console.log(`${failed} of ${cases.length} browser checks failed`);
    process.exit(1);
  }
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
