// app.js - runs the demo panel (or a user's own, own-panel.js) on the page:
// one canvas a window, clicks to the gauge under the pointer, the simulator
// controls, the log (log.js) and the aircraft's table (aircraft-table.js),
// and the sound, at 18 ticks a second paced by the audio clock.
//
// window.panel is the page's hook for tests and for anyone at the console:
// with ?manual in the address nothing runs by itself, and panel.step(n) runs
// exactly n ticks, so what the page shows depends on no wall clock.
'use strict';

(() => {
  const SAMPLE_RATE = 22050;  // the stand-in mixer's
  // After a background tab (timers throttled, frames stopped) the panel
  // catches up at most this many ticks, then drops the rest of the gap.
  const MAX_CATCH_UP = 36;
  const SOUND_LEAD_TICKS = 2;
  const DECIMAL = /^(\d+(\.\d*)?|\.\d+)$/;
  // What may follow a number in the pilot's units, by the unit.
  const UNITS = { lb: ['lb', 'lbs'], '%': ['%'] };
  const SHOWN_CHARS = 40;  // of a refused value in the message: it may be a whole paste
  // The panel's clock starts once the sounds are in, or without them when
  // the server has not answered for them in this time (a slow answer is
  // waited for).
  const SOUNDS_WAIT_MS = 10000;
  const manual = new URLSearchParams(location.search).has('manual');

  const $ = (id) => document.getElementById(id);
  const status = $('status');
  // Opened as a file the browser refuses the program's fetch: say so, and
  // how to serve it, instead of loading for ever.
  if (location.protocol === 'file:') {
    const command = document.createElement('code');
    command.textContent = 'python3 -m http.server -d dist/web';
    status.textContent = '';
    status.append('This page must be served, not opened as a file: a browser does not let a file fetch the ' +
      'program the page runs. In the project\'s folder run ', command, ' and open http://localhost:8000/');
    document.body.classList.add('not-served');
    return;
  }
  let program = null;
  let windows = [];
  let paused = false;
  let ticksRun = 0;     // since the clock was last set
  let clockBase = 0;    // clock time of tick 0
  let audio = null;     // {context, node} once the user has given a gesture
  let firstPicture = null;  // ms from the page's start to the first windows drawn
  let firstShown = null;    // ... and to the frame that shows them
  // The contract's numbers (tokens, the left button's flag, the tick rate),
  // as the program gives them: the page writes none of them itself.
  let numbers = null;
  let source = null;     // a user's own panel, {panel, files: [{name, bytes}]}, or null for the demo
  const log = new PanelLog({ list: $('trace'), hold: $('hold'), note: $('log-note'),
                             filters: { gauges: $('show-gauges'), model: $('show-model') } });
  const aircraft = new AircraftTable($('aircraft'));
  const tickTimes = [];  // ms of each tick: every gauge updated, every shown window drawn
  const stepTimes = [];  // ms of the same ticks' gauges and model alone, before drawing

  const hook = {
    ready: null,
    audioLog: null,     // set to [] to keep every sample sent to the sound
    get paused() { return paused; },
    get tick() { return program ? program._PanelTick() : 0; },
    get droppedTicks() { return dropped; },
    get numbers() { return numbers; },
    // While a panel loads (the first, or a reset's) what changes the panel
    // waits for it and answers by a promise; what reads it answers from the
    // panel still there, or waits when there is none yet.
    step(n) { return change(() => { if (Number.isInteger(n) && n >= 0 && n <= 100000) runTicks(n); }); },
    pause(on) { setPaused(on); },
    click(window, x, y, events) { return change(() => click(window, x, y, events === undefined ? numbers.leftClick : events)); },
    setToken(token, value) { return change(() => setToken(token, value)); },
    setTokenWord(token, word) { return change(() => !!program._PanelSetTokenWord(token, word >>> 0)); },
    tokenWord(token) { return read(() => program._PanelTokenWord(token) >>> 0); },
    token(token) { return read(() => program._PanelToken(token)); },
    shown(window) { return read(() => !!program._PanelWindowShown(window)); },
    windowCount() { return windows.length; },
    // A window's title, ident (-1 for none) and whether it is shown
    // (window-list.js).
    windowInfo(window) {
      return read(() => ({ title: program.UTF8ToString(program._PanelWindowTitle(window)),
                           ident: program._PanelWindowIdent(window), shown: !!program._PanelWindowShown(window) }));
    },
    // Where a window lies on the simulator's screen (numbers.screen), by
    // its position=: {x, y} in design units.
    windowOnScreen(window) { return read(() => ({ x: program._PanelWindowOnScreen(window, 0), y: program._PanelWindowOnScreen(window, 1) })); },
    // Shows or hides a window as its toggle would, without a key event.
    showWindow(window, on) {
      return change(() => {
        const done = !!program._PanelShowWindow(window, on ? 1 : 0);
        drawWindows();
        return done;
      });
    },
    violations() { return read(() => program.UTF8ToString(program._PanelViolations())); },
    // Each window's clickable areas with their names (controls.js).
    areas(window) { return read(() => JSON.parse(program.UTF8ToString(program._PanelAreas(window)))); },
    // Where the sound goes before the speakers, once it runs (screen.js
    // sets its volume), else null.
    get soundOutput() { return audio ? audio.gain : null; },
    notes() { return read(() => program.UTF8ToString(program._PanelNotes())); },
    reset() { return reset(); },
    // Runs a user's own panel ({panel: file name, files: [{name, bytes}]}),
    // or the demo again for null; a panel that does not load leaves the one
    // running as it was, and its error (file and line) is the rejection.
    open(next) {
      return change(() => {
        const before = source;
        source = next;
        return reset().catch((error) => { source = before; throw error; });
      });
    },
    stats() {
      const quantile = (times, q) => {
        const sorted = times.slice().sort((a, b) => a - b);
        return sorted.length ? sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))] : NaN;
      };
      // The browser's timer steps by 0.1 ms or so: below that only the mean tells.
      const mean = (times) => times.reduce((a, b) => a + b, 0) / times.length;
      return { ticks: tickTimes.length, medianMs: quantile(tickTimes, 0.5), p95Ms: quantile(tickTimes, 0.95),
               meanMs: mean(tickTimes), stepMeanMs: mean(stepTimes),
               stepMedianMs: quantile(stepTimes, 0.5), firstPictureMs: firstPicture, firstShownMs: firstShown };
    },
  };
  let dropped = 0;
  window.panel = hook;

  // The controls, the own panel and the log beside the windows: they wait
  // for the first picture, which they need nothing before.
  let sideShown;
  const side = new Promise((resolve) => { sideShown = resolve; });
  function showSide() {
    $('side').hidden = false;
    sideShown();
  }

  let loading = null;  // the load in flight, or null
  function change(action) { return loading ? loading.then(action) : action(); }
  function read(action) { return program ? action() : loading.then(action); }

  // A new instance of the program, which index.html fetches and compiles
  // once. A program that cannot be had fails the load with the reason,
  // instead of leaving the page loading for ever.
  function makeProgram() {
    let failed;
    const failure = new Promise((resolve, reject) => { failed = reject; });
    const made = createPanelModule({
      instantiateWasm(imports, receive) {
        window.panelProgram.then((module) => {
          performance.mark('panel:compiled');
          return WebAssembly.instantiate(module, imports).then((instance) => {
            performance.mark('panel:instantiated');
            receive(instance, module);
          });
        }).catch(failed);
        return {};
      },
    });
    return Promise.race([made, failure]);
  }

  // The gauges' waves come without their samples, which sounds.bin brings
  // after the first picture: a program takes them before its start once
  // they are here, else as soon as they come. The wait covers the whole
  // file, not only the server's first answer, and a file larger than the
  // program takes is refused by its declared size, or as soon as more has
  // come, never read whole first.
  let sounds = null;      // the promise of sounds.bin's bytes, asked for once
  let soundBytes = null;  // ... and the bytes, once a program took them
  function fetchSounds(expected) {
    if (!sounds) {
      const stop = new AbortController();
      let timer;
      const late = new Promise((resolve, reject) => {
        timer = setTimeout(() => {
          stop.abort();
          reject(new Error(`sounds.bin: not all in within ${SOUNDS_WAIT_MS / 1000} s`));
        }, SOUNDS_WAIT_MS);
      });
      const read = fetch('sounds.bin', { signal: stop.signal }).then((response) => {
        if (!response.ok) throw new Error('sounds.bin: ' + response.status + ' ' + response.statusText);
        return readSounds(response, expected, stop);
      });
      sounds = Promise.race([late, read]).finally(() => clearTimeout(timer));
      read.catch(() => {});  // lost the race to the wait: its abort says nothing more
    }
    return sounds;
  }

  async function readSounds(response, expected, stop) {
    const tooLarge = (what) => {
      stop.abort();
      return new Error(`sounds.bin has ${what} bytes where the program takes ${expected}`);
    };
    // A compressed answer declares its compressed size: only a plain one's counts.
    const declared = response.headers.get('Content-Length');
    if (declared !== null && !response.headers.get('Content-Encoding') && Number(declared) > expected)
      throw tooLarge(declared);
    const bytes = new Uint8Array(expected);
    let length = 0;
    const reader = response.body.getReader();
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      if (value.length > expected - length) throw tooLarge(`more than ${expected}`);
      bytes.set(value, length);
      length += value.length;
    }
    return bytes.subarray(0, length);
  }

  // Where the program takes sounds.bin's parts: [place, size] each.
  const laterParts = (next) =>
    Array.from({ length: next._PanelLaterCount() }, (_, i) => [next._PanelLaterAt(i), next._PanelLaterSize(i)]);
  const laterSize = (next) => laterParts(next).reduce((sum, [, size]) => sum + size, 0);

  function giveSounds(next, bytes) {
    const parts = laterParts(next);
    const total = parts.reduce((sum, [, size]) => sum + size, 0);
    if (bytes.length !== total) throw new Error(`sounds.bin has ${bytes.length} bytes where the program takes ${total}`);
    let from = 0;
    for (const [place, size] of parts) {
      next.HEAPU8.set(bytes.subarray(from, from + size), place);
      from += size;
    }
  }

  // The panel there goes on until the new one has started.
  async function load() {
    const next = await makeProgram();
    performance.mark('panel:runtime');
    numbers = JSON.parse(next.UTF8ToString(next._PanelNumbers()));
    log.use(numbers);
    if (soundBytes) giveSounds(next, soundBytes);
    if (!start(next)) throw new Error(next.UTF8ToString(next._PanelError()));
    program = next;
    performance.mark('panel:started');
    if (!manual) fillIn();
    buildWindows();
    drawWindows();
    if (firstPicture === null) {
      firstPicture = performance.now();
      // What this task still does before the browser may show the picture
      // delays it: the next frame's start tells. The rest of the page comes
      // once that frame is out.
      requestAnimationFrame(() => {
        firstShown = performance.now();
        setTimeout(showSide);
      });
    }
    // The windows' names, areas and scale (controls.js, screen.js) come
    // after the first picture: their layout would only delay it.
    document.dispatchEvent(new CustomEvent('panel:windows', { detail: { canvases: windows.map((w) => w.canvas) } }));
    let silent = '';
    if (!soundBytes) {
      // Without its samples the panel runs on, silent, and says so.
      try {
        const bytes = await fetchSounds(laterSize(next));
        giveSounds(next, bytes);
        next._PanelLaterArrived();
        soundBytes = bytes;
      } catch (error) {
        silent = ', without sound: ' + error.message;
      }
    }
    // The clock starts once the sounds are settled: time spent waiting for
    // them is no ticks to catch up.
    setClock();
    status.textContent = (manual ? 'Ready (manual ticks)' : 'Running') + silent;
  }

  // The demo, or a user's panel from its files written where the program
  // reads them.
  function start(next) {
    if (!source) return next._PanelStart();
    // Every name is checked before any file is written: none lands outside the folder.
    for (const f of source.files)
      if (!next.ccall('PanelOwnFileName', 'number', ['string'], [f.name])) return false;
    next.FS.mkdir(numbers.ownFolder);
    for (const f of source.files) next.FS.writeFile(numbers.ownFolder + '/' + f.name, f.bytes);
    return next.ccall('PanelStartFile', 'number', ['string'], [source.panel]);
  }

  // The live page starts as a flight would: the radio tuned, the tanks
  // partly full. With ?manual the panel is as its file loads it.
  function fillIn() {
    program._PanelSetTokenWord(numbers.wordTokens.navFrequency, 0x1030);  // NAV 110.30 MHz
    program._PanelSetTokenWord(numbers.wordTokens.adfDigits, 0x234);      // ADF 234 kHz
    program._PanelSetToken(numbers.tokens.fuelMain.id, 6000000);          // MAIN 16.6 on the fuel gauge
    program._PanelSetToken(numbers.tokens.fuelAux.id, 7034500);           // AUX 2.5
  }

  function buildWindows() {
    const host = $('windows');
    host.textContent = '';
    windows = [];
    const count = program._PanelWindowCount();
    for (let i = 0; i < count; ++i) {
      const figure = document.createElement('figure');
      figure.className = 'window';
      const caption = document.createElement('figcaption');
      caption.textContent = program.UTF8ToString(program._PanelWindowTitle(i));
      const canvas = document.createElement('canvas');
      canvas.width = program._PanelWindowWidth(i);
      canvas.height = program._PanelWindowHeight(i);
      canvas.id = 'window' + i;
      // Pointer events: a touch is a click as a mouse's left button is.
      canvas.addEventListener('pointerdown', (e) => {
        if (e.button !== 0 || !e.isPrimary) return;
        const x = Math.floor(e.offsetX * canvas.width / canvas.clientWidth);
        const y = Math.floor(e.offsetY * canvas.height / canvas.clientHeight);
        click(i, x, y, numbers.leftClick);
      });
      figure.append(caption, canvas);
      host.append(figure);
      // Opaque, as every picture of the program is: the browser then takes
      // a picture without working on its alpha, and the first one in half
      // the time.
      const context = canvas.getContext('2d', { alpha: false });
      windows.push({ figure, canvas, context, shown: false, image: null, pixels: 0 });
    }
  }

  // Each window's ImageData is a view of the picture in the program's
  // memory, not a copy: only the part the program says changed is put on
  // the canvas, and a window just shown is put whole, since its canvas may
  // show a picture from before it was hidden. The view is made again when
  // the picture moved or the memory grew (which leaves old views empty).
  function drawWindows() {
    windows.forEach((w, i) => {
      const shown = !!program._PanelWindowShown(i);
      if (w.figure.hidden === shown) w.figure.hidden = !shown;
      const justShown = shown && !w.shown;
      w.shown = shown;
      if (!shown) return;
      const drawn = program._PanelRender(i);
      if (!drawn || (drawn === 1 && !justShown)) return;
      const { width, height } = w.canvas;
      const pixels = program._PanelPixels();
      if (!w.image || w.pixels !== pixels || w.image.data.buffer !== program.HEAPU8.buffer) {
        w.image = new ImageData(new Uint8ClampedArray(program.HEAPU8.buffer, pixels, width * height * 4), width, height);
        w.pixels = pixels;
      }
      const [x, y, cx, cy] = justShown ? [0, 0, width, height]
        : new Int32Array(program.HEAPU8.buffer, program._PanelChanged(), 4);
      w.context.putImageData(w.image, 0, 0, x, y, cx, cy);
    });
  }

  // A click reaches the gauge on top, and shows at once what it changed
  // (the radio writes the number it sent until the next tick).
  function click(window, x, y, events) {
    if (!program || !Number.isInteger(window) || !Number.isFinite(x) || !Number.isFinite(y)) return false;
    const reached = !!program._PanelClick(window, x, y, events >>> 0);
    if (reached) {
      drawWindows();
      showTrace();
    }
    return reached;
  }

  function setToken(token, value) {
    return !!(program && Number.isFinite(value) && program._PanelSetToken(token, value));
  }

  // One tick: every gauge whose window is open updated and drawn, the model
  // moved on, the mix taken to the sound.
  function runTicks(n) {
    for (let i = 0; i < n; ++i) {
      const start = performance.now();
      program._PanelStep(1);
      const stepped = performance.now();
      drawWindows();
      tickTimes.push(performance.now() - start);
      stepTimes.push(stepped - start);
      if (tickTimes.length > 100000) {
        tickTimes.splice(0, 50000);
        stepTimes.splice(0, 50000);
      }
      sendSamples();
    }
    ticksRun += n;
    showTrace();
    showValues();
  }

  function sendSamples() {
    for (;;) {
      const count = program._PanelTakeSamples(4096);
      if (!count) return;
      // A copy: the program's memory may move, and the copy is handed over.
      const samples = new Int16Array(program.HEAP16.buffer, program._PanelSampleBuffer(), count).slice();
      if (hook.audioLog) hook.audioLog.push(...samples);
      if (audio) audio.node.port.postMessage(samples, [samples.buffer]);
      if (count < 4096) return;
    }
  }

  function showTrace() {
    const lines = program.UTF8ToString(program._PanelTraceSince()).split('\n').filter(Boolean);
    if (lines.length) log.add(lines);
  }

  function showValues() {
    $('tick').textContent = program._PanelTick();
    aircraft.show(JSON.parse(program.UTF8ToString(program._PanelAircraft())));
    for (const input of valueFields()) {
      if (document.activeElement !== input) input.value = shownValue(input.name, program._PanelToken(numbers.tokens[input.name].id));
    }
  }

  // The fields show what a pilot reads, pounds and percent as the table
  // does, or with the box ticked the gauges' own units.
  const gaugeUnits = $('gauge-units');
  const valueFields = () => $('controls').querySelectorAll('input[name]');
  function shownValue(name, value) {
    const token = numbers.tokens[name];
    if (gaugeUnits.checked) return +value.toFixed(1);
    return +(value * token.perToken).toFixed(token.unit === '%' ? 1 : 0);
  }
  // What a field takes: a decimal number, in the pilot's units with
  // thousands set apart by commas and the unit after it, as the table
  // writes them; the token's value, or null.
  function typedValue(name, text) {
    const token = numbers.tokens[name];
    if (gaugeUnits.checked) return DECIMAL.test(text) ? Number(text) : null;
    const found = /^(\d{1,3}(?:,\d{3})+(?:\.\d*)?|\d+(?:\.\d*)?|\.\d+)\s*([a-z%]*)$/i.exec(text);
    if (!found || (found[2] && !UNITS[token.unit].includes(found[2].toLowerCase()))) return null;
    const value = Number(found[1].replace(/,/g, '')) / token.perToken;
    // 100 % is the top of the range, whatever the last bit of the division.
    return value > token.high && value - token.high < token.high * 1e-9 ? token.high : value;
  }
  function rangeText(name) {
    const token = numbers.tokens[name];
    if (gaugeUnits.checked) return `a decimal number from ${token.low} to ${token.high}`;
    const [low, high] = [token.low, token.high].map((v) => thousands(Math.round(v * token.perToken)));
    return `a number from ${low} to ${high} ${token.unit}`;
  }
  gaugeUnits.addEventListener('change', () => {
    for (const unit of $('controls').querySelectorAll('.unit')) unit.textContent = gaugeUnits.checked ? unit.dataset.gauge : unit.dataset.pilot;
    if (program) showValues();
  });

  // The clock is the audio context's once sound runs, so that the ticks and
  // the sound they make keep together; before that, the page's own.
  function now() {
    return audio && audio.context.state === 'running' ? audio.context.currentTime : performance.now() / 1000;
  }
  function setClock() {
    clockBase = now();
    ticksRun = 0;
  }

  function frame() {
    if (program && !paused && !manual) {
      // With sound, the ticks run this far ahead of the audio clock, so that
      // the worklet always has the next samples queued: picture and sound
      // keep a fixed distance instead of the sound running dry.
      const lead = audio ? SOUND_LEAD_TICKS : 0;
      let due = Math.floor((now() - clockBase) * numbers.ticksPerSecond) + lead - ticksRun;
      if (due > MAX_CATCH_UP) {
        dropped += due - MAX_CATCH_UP;
        clockBase += (due - MAX_CATCH_UP) / numbers.ticksPerSecond;
        due = MAX_CATCH_UP;
      }
      if (due > 0) runTicks(due);
    }
    requestAnimationFrame(frame);
  }

  function setPaused(on) {
    paused = !!on;
    $('pause').textContent = paused ? 'Run' : 'Pause';
    if (!paused) setClock();
  }

  // The old panel answers until the new one has started; resets asked for
  // while one is in flight are that one.
  function reset() {
    if (loading) return loading;
    return track(load().then(() => {
      log.clear();
      showValues();
    }));
  }

  function track(promise) {
    loading = promise.finally(() => { loading = null; });
    return loading;
  }

  let soundAsked = false;
  async function startSound() {
    if (soundAsked) return;
    soundAsked = true;
    try {
      const context = new AudioContext({ sampleRate: SAMPLE_RATE });
      await context.audioWorklet.addModule('audio-worklet.js');
      const node = new AudioWorkletNode(context, 'panel-sound', { outputChannelCount: [1] });
      const gain = context.createGain();
      node.connect(gain).connect(context.destination);
      await context.resume();
      audio = { context, node, gain };
      document.dispatchEvent(new CustomEvent('panel:sound'));
      setClock();
      $('sound').textContent = 'sound on';
    } catch (error) {
      $('sound').textContent = 'no sound: ' + error.message;
    }
  }

  // Browsers let sound start only from a user's gesture.
  for (const kind of ['pointerdown', 'keydown']) {
    document.addEventListener(kind, () => { startSound(); }, { once: true, capture: true });
  }

  $('pause').addEventListener('click', () => setPaused(!paused));
  $('reset').addEventListener('click', () => { reset(); });
  $('controls').addEventListener('submit', (e) => e.preventDefault());
  for (const input of valueFields()) {
    input.addEventListener('change', () => {
      const text = input.value.trim();
      const token = numbers.tokens[input.name];
      // Decimal only, as the labels say: Number() would also take 0x10, 0b11
      // and 1e3.
      const value = typedValue(input.name, text);
      const ok = value !== null && setToken(token.id, value);
      const shown = text.length > SHOWN_CHARS ? text.slice(0, SHOWN_CHARS) + '\u2026' : text;
      $('control-message').textContent = ok ? '' :
        `"${shown}" is not a value for ${input.parentElement.firstChild.textContent.trim()}: ${rangeText(input.name)}`;
      if (ok) input.blur();
      showValues();
    });
  }

  hook.ready = track(load()).then(() => side).then(() => {
    showValues();
    requestAnimationFrame(frame);
  }, (error) => {
    status.textContent = 'The panel did not load: ' + error.message;
    showSide();
    throw error;
  });
})();
