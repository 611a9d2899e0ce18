// readout.js - what the page reads out of the running panel beside its
// pictures: the log of what the gauges send and the model does (log.js),
// the tick, the aircraft table (aircraft-table.js) and the simulator's
// values in the form's fields.
import { AircraftTable } from './aircraft-table.js';
import { PanelLog } from './log.js';
import { program, numbers } from './program.js';
import { shownValue } from './units.js';

const $ = (id) => document.getElementById(id);
let log = null;
let aircraft = null;

export function setUpReadout() {
  log = new PanelLog({ list: $('trace'), hold: $('hold'), note: $('log-note'),
                       filters: { gauges: $('show-gauges'), model: $('show-model') } });
  aircraft = new AircraftTable($('aircraft'));
}

// The log names events by the numbers of the program now running.
export function useNumbers() {
  log.use(numbers);
}

export function clearLog() {
  log.clear();
}

// The form's fields of the simulator's values.
export const valueFields = () => $('controls').querySelectorAll('input[name]');
// The fields show the gauges' own units with this box ticked, else a pilot's.
export const gaugeUnits = () => $('gauge-units').checked;

// What the panel traced since the last look, into the log.
export function showTrace() {
  const lines = program.UTF8ToString(program._PanelTraceSince()).split('\n').filter(Boolean);
  if (lines.length) log.add(lines);
}

// The tick, the aircraft table and every field not being typed in.
export function showValues() {
  $('tick').textContent = program._PanelTick();
  aircraft.show(JSON.parse(program.UTF8ToString(program._PanelAircraft())));
  for (const input of valueFields()) {
    if (document.activeElement !== input) {
      const token = numbers.tokens[input.name];
      input.value = shownValue(token, program._PanelToken(token.id), gaugeUnits());
    }
  }
}
