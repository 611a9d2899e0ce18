// lifecycle.js - the panel's life on the page: the first load, a reset,
// and a user's own panel opened (own-panel.js, served.js) or the demo
// again. Each load makes a new program (program.js), starts it, draws its
// windows first and shows the rest of the page the frame after, then
// settles the sounds (sounds-file.js) and sets the clock going. The panel
// there goes on until the new one has started; a panel that does not load
// leaves the one running as it was.
import { manual, setClock, startClock } from './clock.js';
import { buildWindows, drawWindows, windowCanvases } from './drawing.js';
import { makeProgram, numbers, program, runProgram, startProgram, takeNumbers } from './program.js';
import { clearLog, showValues, useNumbers } from './readout.js';
import { fetchSounds, giveSounds, laterSize } from './sounds-file.js';

const status = () => document.getElementById('status');
let source = null;    // a user's own panel, {panel, files: [{name, bytes}]}, or null for the demo
let loading = null;   // the load in flight, or null
let soundBytes = null;  // sounds.bin's bytes, once a program took them
let firstPicture = null;  // ms from the page's start to the first windows drawn
let firstShown = null;    // ... and to the frame that shows them

// The controls, the own panel and the log beside the windows: they wait
// for the first picture, which they need nothing before.
let sideShown;
const side = new Promise((resolve) => { sideShown = resolve; });
function showSide() {
  document.getElementById('side').hidden = false;
  sideShown();
}

// While a panel loads (the first, or a reset's) what changes the panel
// waits for it and answers by a promise; what reads it answers from the
// panel still there, or waits when there is none yet.
export function change(action) { return loading ? loading.then(action) : action(); }
export function read(action) { return program ? action() : loading.then(action); }

// The first load; once the panel and the page beside it are there, the
// clock runs. Its promise is the page's `ready`. The Reset button loads
// the panel again.
export function startPage() {
  document.getElementById('reset').addEventListener('click', () => { reset(); });
  return track(load()).then(() => side).then(() => {
    showValues();
    startClock();
  }, (error) => {
    status().textContent = 'The panel did not load: ' + error.message;
    showSide();
    throw error;
  });
}

async function load() {
  const next = await makeProgram();
  performance.mark('panel:runtime');
  takeNumbers(next);
  useNumbers();
  if (soundBytes) giveSounds(next, soundBytes);
  if (!startProgram(next, source)) throw new Error(next.UTF8ToString(next._PanelError()));
  runProgram(next);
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
  document.dispatchEvent(new CustomEvent('panel:windows', { detail: { canvases: windowCanvases() } }));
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
  status().textContent = (manual ? 'Ready (manual ticks)' : 'Running') + silent;
}

// The live page starts as a flight would: the radio tuned, the tanks
// partly full. With ?manual the panel is as its file loads it.
function fillIn() {
  program._PanelSetTokenWord(numbers.wordTokens.navFrequency, 0x1030);  // NAV 110.30 MHz
  program._PanelSetTokenWord(numbers.wordTokens.adfDigits, 0x234);      // ADF 234 kHz
  program._PanelSetToken(numbers.tokens.fuelMain.id, 6000000);          // MAIN 16.6 on the fuel gauge
  program._PanelSetToken(numbers.tokens.fuelAux.id, 7034500);           // AUX 2.5
}

// The panel loaded afresh from its source. Resets asked for while one is
// in flight are that one.
export function reset() {
  if (loading) return loading;
  return track(load().then(() => {
    clearLog();
    showValues();
  }));
}

// Runs a user's own panel ({panel: file name, files: [{name, bytes}]}), or
// the demo again for null; a panel that does not load leaves the one
// running as it was, and its error (file and line) is the rejection.
export function open(next) {
  return change(() => {
    const before = source;
    source = next;
    return reset().catch((error) => { source = before; throw error; });
  });
}

function track(promise) {
  loading = promise.finally(() => { loading = null; });
  return loading;
}

// ms from the page's start to the first windows drawn, and to the frame
// that shows them; null until then.
export const firstPictureTimes = () => ({ firstPictureMs: firstPicture, firstShownMs: firstShown });

// Opened as a file the browser refuses the program's fetch: say so, and
// how to serve it, instead of loading for ever.
export function sayNotServed() {
  const command = document.createElement('code');
  command.textContent = 'python3 -m http.server -d dist/web';
  status().textContent = '';
  status().append('This page must be served, not opened as a file: a browser does not let a file fetch the ' +
    'program the page runs. In the project\'s folder run ', command, ' and open http://localhost:8000/');
  document.body.classList.add('not-served');
}
