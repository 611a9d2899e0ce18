// log.js - the list of what the gauges send and what the model changes, as
// a person reads it: key events by name, numbers rounded, repeats folded
// into one line with a count, a filter by source, and a hold that keeps the
// list still while events go on being counted.

const FOLD_WINDOW = 8;  // lines back an event may fold into
const MAX_LINES = 300;

export class PanelLog {
  // list: the <ol>; filters: {gauges, model} checkboxes; hold: a button;
  // note: where the held count and what scrolled away are said.
  constructor({ list, filters, hold, note }) {
    this.list = list;
    this.note = note;
    this.hold = hold;
    this.held = false;
    this.heldNew = 0;
    this.entries = [];
    this.droppedLines = 0;  // folded lines that scrolled past MAX_LINES
    this.numbers = null;
    for (const [group, box] of Object.entries(filters)) {
      box.addEventListener('change', () => list.classList.toggle('hide-' + group, !box.checked));
      list.classList.toggle('hide-' + group, !box.checked);
    }
    hold.addEventListener('click', () => this.setHeld(!this.held));
  }

  // The program's numbers: the events' names, the tick rate, full speed.
  use(numbers) {
    this.numbers = numbers;
    this.events = new Map(numbers.events.map((e) => [e.id, e]));
  }

  clear() {
    this.entries = [];
    this.droppedLines = 0;
    this.heldNew = 0;
    this.render();
  }

  setHeld(on) {
    this.held = !!on;
    this.hold.textContent = this.held ? 'Go on' : 'Hold the list';
    this.hold.setAttribute('aria-pressed', String(this.held));
    if (!this.held) {
      this.heldNew = 0;
      this.render();
    } else {
      this.say();
    }
  }

  // JSON Lines from the program's trace.
  add(jsonLines) {
    for (const line of jsonLines) this.fold(PanelLog.describe(JSON.parse(line), this.numbers, this.events));
    if (this.held) this.say();
    else this.list.scrollTop = this.list.scrollHeight;
  }

  // An event like one of the last few lines adds to its count instead of a
  // line of its own: the engine's speed each tick, the pump's complaint.
  fold(item) {
    const recent = Math.max(0, this.entries.length - FOLD_WINDOW);
    for (let i = this.entries.length - 1; i >= recent; --i) {
      const entry = this.entries[i];
      if (entry.key !== item.key) continue;
      entry.count += 1;
      entry.last = item.tick;
      entry.text = item.text;
      if (this.held) ++this.heldNew;
      else this.show(entry);
      return;
    }
    const entry = { ...item, first: item.tick, last: item.tick, count: 1, element: null };
    this.entries.push(entry);
    if (this.held) ++this.heldNew;
    else this.show(entry);
    if (this.entries.length > MAX_LINES) {
      const gone = this.entries.splice(0, this.entries.length - MAX_LINES);
      this.droppedLines += gone.length;
      // A held list stays as it is; going on draws it afresh.
      if (!this.held) for (const g of gone) if (g.element) g.element.remove();
      this.say();
    }
  }

  // One entry's line, made or brought up to date.
  show(entry) {
    if (!entry.element) {
      const item = document.createElement('li');
      item.className = entry.group;
      item.title = entry.title;
      item.append(document.createElement('span'), document.createElement('span'),
        document.createElement('span'), document.createElement('span'));
      item.children[0].className = 'ticks';
      item.children[1].className = 'from';
      item.children[2].className = 'what';
      item.children[3].className = 'count';
      item.children[1].textContent = entry.from;
      entry.element = item;
      this.list.append(item);
    }
    const [ticks, , what, count] = entry.element.children;
    ticks.textContent = entry.first === entry.last ? entry.first : `${entry.first}\u2013${entry.last}`;
    what.textContent = entry.text;
    count.textContent = entry.count > 1 ? `\u00d7${entry.count}` : '';
  }

  render() {
    this.list.textContent = '';
    for (const entry of this.entries) {
      entry.element = null;
      this.show(entry);
    }
    this.list.scrollTop = this.list.scrollHeight;
    this.say();
  }

  say() {
    const parts = [];
    if (this.held) parts.push(`held: ${this.heldNew} new events since`);
    if (this.droppedLines) parts.push(`${this.droppedLines} earlier lines left out (the list keeps ${MAX_LINES})`);
    this.note.textContent = parts.join('; ');
  }

  // A trace event as a line: {key, tick, group, from, text, title}. `key`
  // is what folds: the same event from the same gauge, or the same thing
  // the model changed (its value may move; the line shows the latest).
  static describe(e, numbers, events) {
    const hex = (v) => '0x' + (v >>> 0).toString(16).toUpperCase();
    const keyText = (id, value) => {
      const known = events.get(id);
      return (known ? known.says : `key ${hex(id)}`) + (value ? ` ${hex(value)}` : '');
    };
    // A gauge by its module, as the panel file names it; the whole name is
    // in the line's title.
    const from = e.gauge ? e.gauge.split('!')[0] : e.kind === 'sim' ? 'model' : '';
    const item = { tick: e.tick === undefined ? 0 : e.tick, group: e.kind === 'sim' ? 'model' : 'gauges', from,
                   title: JSON.stringify(e) };
    if (e.kind === 'key') {
      const known = events.get(e.id);
      item.text = keyText(e.id, e.value);
      item.title = `${known ? known.name : 'key'} ${hex(e.id)}${e.value ? ' value ' + hex(e.value) : ''}` +
        (e.gauge ? ` from ${e.gauge}` : '');
    } else if (e.kind === 'window') {
      item.text = `window ${e.id} ${e.open ? 'shown' : 'hidden'}`;
    } else if (e.kind === 'named') {
      item.text = `${e.name} = ${PanelLog.round(e.value)}`;
    } else if (e.kind === 'sound') {
      item.text = `sound ${e.name}: ${e.detail || ''}${e.value ? ' (looping)' : ''}`;
    } else if (e.kind === 'sim') {
      item.text = PanelLog.modelText(e, numbers, keyText);
      // The speed's lines fold by phase; every other change by what it says.
      item.key = `model ${e.name} ${e.name === 'token ' + numbers.tokens.engine3Speed.id ? e.detail : item.text}`;
    } else {
      item.text = [e.kind, e.name, e.detail].filter(Boolean).join(' ');
    }
    if (!item.key) item.key = `${e.kind} ${e.gauge || ''} ${item.text}`;
    return item;
  }

  // The model's lines: its own wording, with key ids by name, codes
  // dropped beside the frequency they spell, speeds in percent and tick
  // counts in seconds.
  static modelText(e, numbers, keyText) {
    const percent = (speed) => `${Math.round(Number(speed) / numbers.engine3FullSpeed * 100)} %`;
    if (e.name === 'token ' + numbers.tokens.engine3Speed.id) return `${e.detail}: ${percent(e.value)}`;
    let text = (e.detail || `${e.name} = ${PanelLog.round(e.value)}`)
      .replace(/key 0x([0-9A-F]+)(?: value 0x([0-9A-F]+))?/g,
        (_, id, value) => `\u201c${keyText(parseInt(id, 16), value ? parseInt(value, 16) : 0)}\u201d`)
      .replace(/ \(0x[0-9A-F]+(?:, 0x[0-9A-F]+)?\)/g, '')
      .replace(/(\d+(?:\.\d+)?) to (\d+(?:\.\d+)?) in (\d+) ticks/,
        (_, a, b, n) => `${percent(a)} to ${percent(b)} in ${PanelLog.round(n / numbers.ticksPerSecond)} s`);
    if (e.name === 'engine3' && !/ /.test(e.detail || '')) text = `engine 3 ${text}`;
    return text;
  }

  // As a person reads a number: whole numbers as they are, others to three
  // significant digits, never in exponent form.
  static round(v) {
    if (typeof v !== 'number' || !Number.isFinite(v)) return String(v);
    if (Number.isInteger(v)) return String(v);
    const digits = Math.max(0, 2 - Math.floor(Math.log10(Math.abs(v))));
    return String(Number(v.toFixed(Math.min(digits, 6))));
  }
}
