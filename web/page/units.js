// units.js - numbers as a pilot reads and types them: thousands set apart
// by commas, the fields' values in pounds and percent as the aircraft
// table writes them, or in the gauges' own units, and what a field takes.
//
// A token here is one of the program's settable tokens (numbers.tokens):
// {id, low, high, unit, perToken}.

const DECIMAL = /^(\d+(\.\d*)?|\.\d+)$/;
// What may follow a number in the pilot's units, by the unit.
const UNITS = { lb: ['lb', 'lbs'], '%': ['%'] };

// 12345 as "12,345". Not toLocaleString: its first call loads the
// browser's number formats, 50 ms that would hold back the first picture's
// showing.
export function thousands(n) {
  return String(n).replace(/\B(?=(\d{3})+$)/g, ',');
}

// A token's value as its field shows it.
export function shownValue(token, value, gaugeUnits) {
  if (gaugeUnits) return +value.toFixed(1);
  return +(value * token.perToken).toFixed(token.unit === '%' ? 1 : 0);
}

// What a field takes: a decimal number, in the pilot's units with
// thousands set apart by commas and the unit after it, as the table
// writes them; the token's value, or null.
export function typedValue(token, text, gaugeUnits) {
  if (gaugeUnits) return DECIMAL.test(text) ? Number(text) : null;
  const found = /^(\d{1,3}(?:,\d{3})+(?:\.\d*)?|\d+(?:\.\d*)?|\.\d+)\s*([a-z%]*)$/i.exec(text);
  if (!found || (found[2] && !UNITS[token.unit].includes(found[2].toLowerCase()))) return null;
  const value = Number(found[1].replace(/,/g, '')) / token.perToken;
  // 100 % is the top of the range, whatever the last bit of the division.
  return value > token.high && value - token.high < token.high * 1e-9 ? token.high : value;
}

// The range a refused value is told, in the field's units.
export function rangeText(token, gaugeUnits) {
  if (gaugeUnits) return `a decimal number from ${token.low} to ${token.high}`;
  const [low, high] = [token.low, token.high].map((v) => thousands(Math.round(v * token.perToken)));
  return `a number from ${low} to ${high} ${token.unit}`;
}
