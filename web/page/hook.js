// hook.js - the page's hook, window.panel: for the page's tests and for
// anyone at the console, and the one way the page's other parts
// (controls.js, screen.js, window-list.js, own-panel.js, served.js) act on
// the panel. With ?manual in the address nothing runs by itself, and
// panel.step(n) runs exactly n ticks.
import { droppedTicks, isPaused, runTicks, setPaused, tickStats } from './clock.js';
import { click, drawWindows, windowCount } from './drawing.js';
import { change, firstPictureTimes, open, read, reset } from './lifecycle.js';
import { numbers, program, setToken } from './program.js';
import { keepSamples, keptSamples, soundOutput } from './sound.js';

// The most ticks one step runs.
const MOST_TICKS = 100000;

export const hook = {
  ready: null,  // the first load's promise (main.js)
  // Set to [] to keep every sample sent to the sound.
  get audioLog() { return keptSamples(); },
  set audioLog(list) { keepSamples(list); },
  get paused() { return isPaused(); },
  get tick() { return program ? program._PanelTick() : 0; },
  get droppedTicks() { return droppedTicks(); },
  get numbers() { return numbers; },
  step(n) { return change(() => { if (Number.isInteger(n) && n >= 0 && n <= MOST_TICKS) runTicks(n); }); },
  pause(on) { setPaused(on); },
  // A mouse event (the left button's by default) at x, y of window `index`.
  click(index, x, y, events) { return change(() => click(index, x, y, events === undefined ? numbers.leftClick : events)); },
  setToken(token, value) { return change(() => setToken(token, value)); },
  setTokenWord(token, word) { return change(() => !!program._PanelSetTokenWord(token, word >>> 0)); },
  tokenWord(token) { return read(() => program._PanelTokenWord(token) >>> 0); },
  token(token) { return read(() => program._PanelToken(token)); },
  shown(index) { return read(() => !!program._PanelWindowShown(index)); },
  windowCount() { return windowCount(); },
  // A window's title, ident (-1 for none) and whether it is shown
  // (window-list.js).
  windowInfo(index) {
    return read(() => ({ title: program.UTF8ToString(program._PanelWindowTitle(index)),
                         ident: program._PanelWindowIdent(index), shown: !!program._PanelWindowShown(index) }));
  },
  // Where a window lies on the simulator's screen (numbers.screen), by
  // its position=: {x, y} in design units.
  windowOnScreen(index) { return read(() => ({ x: program._PanelWindowOnScreen(index, 0), y: program._PanelWindowOnScreen(index, 1) })); },
  // Shows or hides a window as its toggle would, without a key event.
  showWindow(index, on) {
    return change(() => {
      const done = !!program._PanelShowWindow(index, on ? 1 : 0);
      drawWindows();
      return done;
    });
  },
  violations() { return read(() => program.UTF8ToString(program._PanelViolations())); },
  // Each window's clickable areas with their names (controls.js).
  areas(index) { return read(() => JSON.parse(program.UTF8ToString(program._PanelAreas(index)))); },
  // Where the sound goes before the speakers, once it runs (screen.js
  // sets its volume), else null.
  get soundOutput() { return soundOutput(); },
  notes() { return read(() => program.UTF8ToString(program._PanelNotes())); },
  reset() { return reset(); },
  // Runs a user's own panel ({panel: file name, files: [{name, bytes}]}),
  // or the demo again for null; a panel that does not load leaves the one
  // running as it was, and its error (file and line) is the rejection.
  open(next) { return open(next); },
  stats() { return { ...tickStats(), ...firstPictureTimes() }; },
};
