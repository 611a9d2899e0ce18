// form.js - the simulator's values typed into the form: MAIN and AUX fuel
// and engine 3's speed, in a pilot's units or, with the box ticked, the
// gauges' own (units.js); a value not taken is said with the range that is.
import { program, numbers, setToken } from './program.js';
import { gaugeUnits, showValues, valueFields } from './readout.js';
import { rangeText, typedValue } from './units.js';

const SHOWN_CHARS = 40;  // of a refused value in the message: it may be a whole paste

export function setUpForm() {
  const $ = (id) => document.getElementById(id);
  $('gauge-units').addEventListener('change', () => {
    for (const unit of $('controls').querySelectorAll('.unit')) unit.textContent = gaugeUnits() ? unit.dataset.gauge : unit.dataset.pilot;
    if (program) showValues();
  });
  $('controls').addEventListener('submit', (e) => e.preventDefault());
  for (const input of valueFields()) {
    input.addEventListener('change', () => {
      const text = input.value.trim();
      const token = numbers.tokens[input.name];
      // Decimal only, as the labels say: Number() would also take 0x10, 0b11
      // and 1e3.
      const value = typedValue(token, text, gaugeUnits());
      const ok = value !== null && setToken(token.id, value);
      const shown = text.length > SHOWN_CHARS ? text.slice(0, SHOWN_CHARS) + '\u2026' : text;
      $('control-message').textContent = ok ? '' :
        `"${shown}" is not a value for ${input.parentElement.firstChild.textContent.trim()}: ${rangeText(token, gaugeUnits())}`;
      if (ok) input.blur();
      showValues();
    });
  }
}
