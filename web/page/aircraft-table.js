// aircraft-table.js - the small live table beside the log: the radio's
// frequencies, engine 3's speed and state, the tanks in pounds, as the
// program reads them (PanelAircraft).
import { thousands } from './units.js';

export class AircraftTable {
  constructor(table) {
    this.cells = {};
    for (const cell of table.querySelectorAll('[data-aircraft]')) this.cells[cell.dataset.aircraft] = cell;
  }

  show(a) {
    const pounds = (lb) => (Number.isFinite(lb) ? thousands(Math.round(lb)) + ' lb' : '\u2013');
    this.set('nav', `${a.nav} MHz`);
    this.set('adf', `${a.adf} kHz`);
    this.set('engine3', `${Number.isFinite(a.engine3Percent) ? Math.round(a.engine3Percent) : '\u2013'} %, ${a.engine3State}`);
    this.set('main', pounds(a.mainLb));
    this.set('aux', pounds(a.auxLb));
  }

  set(name, text) {
    const cell = this.cells[name];
    if (cell && cell.textContent !== text) cell.textContent = text;
  }
}
