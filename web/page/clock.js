// clock.js - the panel's time: 18 ticks a second (the program's
// ticksPerSecond), each tick every gauge updated, the shown windows drawn
// and the mix sent to the sound; paced by the audio clock once sound runs,
// so that the ticks and the sound they make keep together, and before that
// by the page's own. Pause stops it. With ?manual in the address nothing
// runs by itself: only the page's hook steps the panel (hook.js), so that
// what the page shows depends on no wall clock.
import { drawWindows } from './drawing.js';
import { program, numbers } from './program.js';
import { showTrace, showValues } from './readout.js';
import { sendSamples, soundStarted, soundTime } from './sound.js';

export const manual = new URLSearchParams(location.search).has('manual');
// After a background tab (timers throttled, frames stopped) the panel
// catches up at most this many ticks, then drops the rest of the gap.
const MAX_CATCH_UP = 36;
// With sound, the ticks run this far ahead of the audio clock, so that the
// worklet always has the next samples queued: picture and sound keep a
// fixed distance instead of the sound running dry.
const SOUND_LEAD_TICKS = 2;
// The tick times kept for stats(): past the most, the older half goes.
const MOST_TIMES = 100000;

let paused = false;
let ticksRun = 0;   // since the clock was last set
let clockBase = 0;  // clock time of tick 0
let dropped = 0;    // ticks left out after the page could not keep up
const tickTimes = [];  // ms of each tick: every gauge updated, every shown window drawn
const stepTimes = [];  // ms of the same ticks' gauges and model alone, before drawing

export const isPaused = () => paused;
export const droppedTicks = () => dropped;

function now() {
  const sound = soundTime();
  return sound !== null ? sound : performance.now() / 1000;
}

// Tick 0 is now: the ticks due are counted from here.
export function setClock() {
  clockBase = now();
  ticksRun = 0;
}

// The page runs on the audio clock from the moment sound starts; the Pause
// button stops and starts it.
export function setUpClock() {
  document.addEventListener('panel:sound', setClock);
  document.getElementById('pause').addEventListener('click', () => setPaused(!paused));
}

export function setPaused(on) {
  paused = !!on;
  document.getElementById('pause').textContent = paused ? 'Run' : 'Pause';
  if (!paused) setClock();
}

// n ticks, each drawn and its sound sent; then the log and the values.
export function runTicks(n) {
  for (let i = 0; i < n; ++i) {
    const start = performance.now();
    program._PanelStep(1);
    const stepped = performance.now();
    drawWindows();
    tickTimes.push(performance.now() - start);
    stepTimes.push(stepped - start);
    if (tickTimes.length > MOST_TIMES) {
      tickTimes.splice(0, MOST_TIMES / 2);
      stepTimes.splice(0, MOST_TIMES / 2);
    }
    sendSamples();
  }
  ticksRun += n;
  showTrace();
  showValues();
}

// Runs the ticks due at every frame of the browser, from now on.
export function startClock() {
  requestAnimationFrame(frame);
}

function frame() {
  if (program && !paused && !manual) {
    const lead = soundStarted() ? SOUND_LEAD_TICKS : 0;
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

// The time the ticks took: median, 95th percentile and mean, of the whole
// tick and of the gauges and model alone.
export function tickStats() {
  const quantile = (times, q) => {
    const sorted = times.slice().sort((a, b) => a - b);
    return sorted.length ? sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))] : NaN;
  };
  // The browser's timer steps by 0.1 ms or so: below that only the mean tells.
  const mean = (times) => times.reduce((a, b) => a + b, 0) / times.length;
  return { ticks: tickTimes.length, medianMs: quantile(tickTimes, 0.5), p95Ms: quantile(tickTimes, 0.95),
           meanMs: mean(tickTimes), stepMeanMs: mean(stepTimes), stepMedianMs: quantile(stepTimes, 0.5) };
}
