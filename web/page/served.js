// served.js - the page as `gaugehost serve` serves it: runs the designer's
// panel the server names, and loads it again within a second of its panel
// file or a bitmap changing on disk, keeping the windows shown and the
// simulator's values; an edit that does not load shows its mistakes and
// the last panel runs on. Served any other way (dist/web on its own) this
// does nothing.
import { hook } from './hook.js';
import { OWN_BYTES_LIMIT } from './own-panel.js';

export function followServedPanel() {
  const POLL_MS = 250;  // four looks a second: a change shows within one
  const $ = (id) => document.getElementById(id);
  const message = $('own-message');
  let version = null;

  function say(text, bad) {
    message.textContent = text;
    message.classList.toggle('bad', !!bad);
  }

  async function fetchOk(url) {
    const response = await fetch(url, { cache: 'no-store' });
    if (!response.ok) throw new Error(`${url}: ${response.status} ${response.statusText}`);
    return response;
  }

  // What a reload keeps: the simulator's settable values and words, and
  // which windows are shown, by ident (or title, for a window without one).
  async function keep() {
    const numbers = hook.numbers;
    const kept = { tokens: {}, words: {}, windows: new Map() };
    for (const [name, token] of Object.entries(numbers.tokens)) kept.tokens[name] = await hook.token(token.id);
    for (const [name, id] of Object.entries(numbers.wordTokens)) kept.words[name] = await hook.tokenWord(id);
    for (let i = 0; i < hook.windowCount(); ++i) {
      const w = await hook.windowInfo(i);
      kept.windows.set(w.ident >= 0 ? `#${w.ident}` : w.title, w.shown);
    }
    return kept;
  }

  async function restore(kept) {
    const numbers = hook.numbers;
    for (const [name, token] of Object.entries(numbers.tokens)) await hook.setToken(token.id, kept.tokens[name]);
    for (const [name, id] of Object.entries(numbers.wordTokens)) await hook.setTokenWord(id, kept.words[name]);
    for (let i = 0; i < hook.windowCount(); ++i) {
      const w = await hook.windowInfo(i);
      const shown = kept.windows.get(w.ident >= 0 ? `#${w.ident}` : w.title);
      if (shown !== undefined && shown !== w.shown) await hook.showWindow(i, shown);
    }
  }

  async function load(listing, first) {
    const files = await Promise.all(listing.files.map(async (name) =>
      ({ name, bytes: new Uint8Array(await (await fetchOk('panel/' + encodeURIComponent(name))).arrayBuffer()) })));
    const total = files.reduce((sum, f) => sum + f.bytes.length, 0);
    if (total > OWN_BYTES_LIMIT) {
      say(`The panel file and the bitmaps beside it come to more than ${OWN_BYTES_LIMIT / 1048576} MiB, ` +
        'more than a panel\'s file and backgrounds can be; nothing was opened.', true);
      return;
    }
    const kept = first ? null : await keep();
    try {
      await hook.open({ panel: listing.panel, files });
    } catch (error) {
      say(first ? `${listing.panel} does not load; the demo runs until an edit makes it load. ${error.message}`
        : `${listing.panel} changed on disk but does not load; the last good panel runs on. ${error.message}`, true);
      document.dispatchEvent(new CustomEvent('panel:served', { detail: { ok: false, version: listing.version } }));
      return;
    }
    if (kept) await restore(kept);
    $('panel-title').textContent = listing.panel;
    document.title = `${listing.panel} - gaugehost serve`;
    const notes = (await hook.notes()).split('\n').filter(Boolean);
    say(`Following ${listing.panel} on disk: a change to it or to a bitmap beside it shows here.` +
      (notes.length ? ` Skipped, as gaugehost panel skips it: ${notes.join('; ')}` : ''));
    document.dispatchEvent(new CustomEvent('panel:served', { detail: { ok: true, version: listing.version } }));
  }

  async function look(first) {
    try {
      const listing = await (await fetchOk('gaugehost/panel.json')).json();
      if (listing.version === version) return;
      version = listing.version;
      await load(listing, first);
    } catch (error) {
      say(`The server did not answer: ${error.message}`, true);
    }
  }

  async function poll() {
    try {
      const now = (await (await fetchOk('gaugehost/version')).text()).trim();
      if (now !== version) await look(false);
    } catch (error) {
      say(`gaugehost serve no longer answers (${error.message}); the panel runs on as it was.`, true);
    }
    setTimeout(poll, POLL_MS);
  }

  // Only under gaugehost serve is there a panel to follow: its answers say
  // so in a header of their own.
  hook.ready.then(async () => {
    let response;
    try {
      response = await fetch('./', { method: 'HEAD', cache: 'no-store' });
    } catch (error) {
      return;
    }
    if (!response.headers.has('X-Gaugehost-Serve')) return;
    document.body.classList.add('served');
    await look(true);
    setTimeout(poll, POLL_MS);
  }, () => {});
}
