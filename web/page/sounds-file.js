// sounds-file.js - sounds.bin, the gauges' waves' samples, which the
// program's waves come without: fetched once, after the first picture, and
// written into each program where it says it takes them.
//
// The wait covers the whole file, not only the server's first answer, and
// a file larger than the program takes is refused by its declared size, or
// as soon as more has come, never read whole first.

// The panel's clock starts once the sounds are in, or without them when the
// server has not answered for them in this time (a slow answer is waited
// for).
const SOUNDS_WAIT_MS = 10000;

let sounds = null;  // the promise of sounds.bin's bytes, asked for once

// Where a program takes sounds.bin's parts: [place, size] each.
const laterParts = (program) =>
  Array.from({ length: program._PanelLaterCount() }, (_, i) => [program._PanelLaterAt(i), program._PanelLaterSize(i)]);

// How many bytes a program takes.
export const laterSize = (program) => laterParts(program).reduce((sum, [, size]) => sum + size, 0);

// sounds.bin's bytes, at most `expected` of them.
export function fetchSounds(expected) {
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

// Writes the bytes where the program takes them, or throws when they are
// not as many as it takes.
export function giveSounds(program, bytes) {
  const parts = laterParts(program);
  const total = parts.reduce((sum, [, size]) => sum + size, 0);
  if (bytes.length !== total) throw new Error(`sounds.bin has ${bytes.length} bytes where the program takes ${total}`);
  let from = 0;
  for (const [place, size] of parts) {
    program.HEAPU8.set(bytes.subarray(from, from + size), place);
    from += size;
  }
}
