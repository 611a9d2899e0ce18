// own-panel.js - a designer's own panel on the page: a panel.cfg and its
// background bitmaps, chosen or dropped, run by the same reader and host as
// `gaugehost panel` with the modules the page carries; its errors (file and
// line) shown here, and a way back to the demo.
import { hook } from './hook.js';

// What the page copies into the program's memory at once; a panel file
// is at most 1 MiB and a background of 8192 x 8192 at 8 bits is 64 MiB.
// served.js holds a served folder to it too.
export const OWN_BYTES_LIMIT = 80 * 1024 * 1024;

export function offerOwnPanel() {
  const $ = (id) => document.getElementById(id);
  const message = $('own-message');
  const title = $('panel-title');
  const demoTitle = title.textContent;
  let given = new Map();  // name -> bytes, of the files given so far

  function say(text, bad) {
    message.textContent = text;
    message.classList.toggle('bad', !!bad);
  }

  // A choice adds to the files given before, a file of the same name
  // replacing the earlier one: an edited panel.cfg chosen alone keeps its
  // backgrounds, and backgrounds chosen alone join the last panel file. A
  // panel file chosen replaces any other panel file given before.
  async function take(fileList) {
    const files = Array.from(fileList);
    if (!files.length) return;
    const panels = files.filter((f) => /\.cfg$/i.test(f.name));
    if (panels.length > 1) {
      say(`Give one panel file at a time, not ${panels.length}: ${panels.map((f) => f.name).join(', ')}.`, true);
      return;
    }
    const next = new Map(given);
    if (panels.length) for (const name of [...next.keys()]) if (/\.cfg$/i.test(name)) next.delete(name);
    let total = 0;
    for (const bytes of next.values()) total += bytes.length;
    for (const f of files) {
      total += f.size;
      if (total > OWN_BYTES_LIMIT) {
        say(`The files come to more than ${OWN_BYTES_LIMIT / 1048576} MiB, more than a panel's file and backgrounds can be; nothing was opened.`, true);
        return;
      }
      next.set(f.name, new Uint8Array(await f.arrayBuffer()));
    }
    given = next;
    const panelName = [...given.keys()].find((n) => /\.cfg$/i.test(n));
    if (!panelName) {
      say(`No panel file among ${[...given.keys()].join(', ')}: give a panel.cfg with its backgrounds.`, true);
      return;
    }
    await open(panelName);
  }

  async function open(panelName) {
    say(`Opening ${panelName}\u2026`);
    try {
      await hook.open({ panel: panelName, files: [...given].map(([name, bytes]) => ({ name, bytes })) });
      title.textContent = panelName;
      $('demo').hidden = false;
      const notes = (await hook.notes()).split('\n').filter(Boolean);
      say(`Running ${panelName} with the files ${[...given.keys()].join(', ')}.` +
        (notes.length ? ` As gaugehost panel says (a gauge of a module the page does not carry is a box): ${notes.join('; ')}` : ''));
    } catch (error) {
      say(error.message + missingHint(error.message), true);
    }
  }

  // The backgrounds the reader did not find, every one named in its
  // message: choosing them adds them to the files given.
  function missingHint(text) {
    const missing = [...new Set(Array.from(text.matchAll(/the background (?:[^\n:]*\/)?([^\n\/:]+): does not exist/g), (m) => m[1]))];
    if (!missing.length) return '';
    return ` Missing: ${missing.join(', ')}. Choose ${missing.length > 1 ? 'them' : 'it'} (alone or with others) ` +
      'and they are added to the files given before.';
  }

  $('own-files').addEventListener('change', (e) => {
    take(e.target.files);
    e.target.value = '';  // the same files chosen again open again
  });
  $('demo').addEventListener('click', async () => {
    try {
      await hook.open(null);
      given = new Map();
      title.textContent = demoTitle;
      $('demo').hidden = true;
      say('');
    } catch (error) {
      say(error.message, true);
    }
  });

  // Files dropped anywhere on the page.
  const zone = document.body;
  zone.addEventListener('dragover', (e) => {
    if (!e.dataTransfer || !Array.from(e.dataTransfer.types).includes('Files')) return;
    e.preventDefault();
    e.dataTransfer.dropEffect = 'copy';
    zone.classList.add('dropping');
  });
  zone.addEventListener('dragleave', (e) => { if (e.target === zone || !e.relatedTarget) zone.classList.remove('dropping'); });
  zone.addEventListener('drop', (e) => {
    zone.classList.remove('dropping');
    if (!e.dataTransfer || !e.dataTransfer.files.length) return;
    e.preventDefault();
    take(e.dataTransfer.files);
  });
}
