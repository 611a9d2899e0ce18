// sound.js - the panel's sound: the mix each tick makes, taken from the
// program and posted to audio-worklet.js, which plays it at the mixer's
// rate. Browsers let sound start only from a user's gesture, so it starts
// at the first pointer or key; 'panel:sound' says it runs.
import { program } from './program.js';

const SAMPLE_RATE = 22050;  // the stand-in mixer's
const CHUNK = 4096;         // samples taken from the program at a time

let audio = null;  // {context, node, gain} once the user has given a gesture
let asked = false;
let kept = null;   // a list every sample sent is added to, or null

// Sound starts at the page's first pointer or key.
export function startSoundOnGesture() {
  for (const kind of ['pointerdown', 'keydown']) {
    document.addEventListener(kind, () => { startSound(); }, { once: true, capture: true });
  }
}

async function startSound() {
  if (asked) return;
  asked = true;
  const said = document.getElementById('sound');
  try {
    const context = new AudioContext({ sampleRate: SAMPLE_RATE });
    await context.audioWorklet.addModule('audio-worklet.js');
    const node = new AudioWorkletNode(context, 'panel-sound', { outputChannelCount: [1] });
    const gain = context.createGain();
    node.connect(gain).connect(context.destination);
    await context.resume();
    audio = { context, node, gain };
    // The clock (clock.js) goes by the sound from here on.
    document.dispatchEvent(new CustomEvent('panel:sound'));
    said.textContent = 'sound on';
  } catch (error) {
    said.textContent = 'no sound: ' + error.message;
  }
}

// Whether the sound runs, and so wants its next samples ahead of time.
export const soundStarted = () => audio !== null;

// The audio clock in seconds once it runs, else null.
export function soundTime() {
  return audio && audio.context.state === 'running' ? audio.context.currentTime : null;
}

// Where the sound goes before the speakers (screen.js sets its volume), or
// null before it runs.
export const soundOutput = () => (audio ? audio.gain : null);

// Every sample sent from now on is added to `list` (null: none kept), for
// the page's tests.
export function keepSamples(list) {
  kept = list;
}
export const keptSamples = () => kept;

// What the ticks since the last call mixed, sent to the sound.
export function sendSamples() {
  for (;;) {
    const count = program._PanelTakeSamples(CHUNK);
    if (!count) return;
    // A copy: the program's memory may move, and the copy is handed over.
    const samples = new Int16Array(program.HEAP16.buffer, program._PanelSampleBuffer(), count).slice();
    if (kept) kept.push(...samples);
    if (audio) audio.node.port.postMessage(samples, [samples.buffer]);
    if (count < CHUNK) return;
  }
}
