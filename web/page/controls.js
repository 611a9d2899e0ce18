// controls.js - the panel's areas made findable: over each the gauge's own
// cursor and a tooltip with its name, none over blank panel; the wheel and
// a vertical drag step a control as the area on that side does; each
// window takes keyboard focus, where arrows choose an area and Enter
// presses it; every window and area has an accessible name.
//
// The areas, their names and the numbers (cursors, event flags) all come
// from the program through the page's hook.
import { hook } from './hook.js';

const DRAG_PIXELS = 12;  // of vertical travel (CSS pixels) a step
const WHEEL_PIXELS = 50; // of wheel travel a step, for wheels and pads that send little at a time
const LINE_PIXELS = 40;  // a wheel counted in lines: one line as so many pixels

// A small round sign for the pointer over areas that step a value; the
// arrows are the fallback where a browser takes no image cursors.
const sign = (text) => 'url("data:image/svg+xml,' + encodeURIComponent(
  '<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24"><circle cx="12" cy="12" r="10" fill="#fff" ' +
  `stroke="#000" stroke-width="2"/><path d="${text}" stroke="#000" stroke-width="3"/></svg>`) + '") 12 12';
const UP_CURSOR = sign('M6 12h12M12 6v12') + ', n-resize';
const DOWN_CURSOR = sign('M6 12h12') + ', s-resize';

const views = new Map();  // canvas -> {window, areas, focus, ring, drag}
const said = document.getElementById('focus-name');

// Each window's areas once its canvas is there; 'panel:areas' then hands
// them to the rest of the page (screen.js, help.js, placing.js).
export function setUpControls() {
  document.addEventListener('panel:windows', async (e) => {
    views.clear();
    const canvases = e.detail.canvases;
    for (let i = 0; i < canvases.length; ++i) {
      const areas = await hook.areas(i);
      setUpWindow(canvases[i], i, areas);
    }
    document.dispatchEvent(new CustomEvent('panel:areas', { detail: { views: [...views.values()] } }));
  });
}

function setUpWindow(canvas, index, areas) {
  const title = canvas.closest('figure').querySelector('figcaption').textContent;
  const stage = document.createElement('div');
  stage.className = 'stage';
  canvas.replaceWith(stage);
  stage.append(canvas);
  const ring = document.createElement('div');
  ring.className = 'focus-ring';
  ring.hidden = true;
  stage.append(ring);
  const view = { window: index, title, areas, order: fileOrder(areas), focus: -1, ring, drag: null, wheel: 0, canvas };
  views.set(canvas, view);

  canvas.tabIndex = 0;
  canvas.setAttribute('role', 'application');
  canvas.setAttribute('aria-roledescription', 'panel window');
  canvas.setAttribute('aria-label', areas.length
    ? `${title}: ${areas.length} controls. Left and Right choose one, Home and End the first and last, ` +
      'Enter presses it, Up and Down step it, Page Down and Page Up go to the next and previous window.'
    : `${title}: no controls`);

  canvas.addEventListener('pointermove', (e) => hover(view, e));
  canvas.addEventListener('pointerleave', () => { canvas.title = ''; canvas.style.cursor = 'default'; });
  canvas.addEventListener('pointerdown', (e) => startDrag(view, e));
  canvas.addEventListener('pointerup', () => { view.drag = null; });
  canvas.addEventListener('pointercancel', () => { view.drag = null; });
  canvas.addEventListener('wheel', (e) => wheel(view, e), { passive: false });
  canvas.addEventListener('keydown', (e) => key(view, e));
  // A click focuses the window too, but only the keyboard's focus shows
  // which area Enter would press.
  canvas.addEventListener('focus', () => {
    if (!canvas.matches(':focus-visible')) return;
    if (view.focus < 0 && areas.length) choose(view, view.order[0]); else showRing(view);
  });
  canvas.addEventListener('blur', () => { ring.hidden = true; });
  canvas.style.cursor = 'default';
}

// The keyboard's order: the panel file's, gauge by gauge, each gauge's
// areas in its own order. The program lists the gauge drawn last first
// (as clicks find them), so its runs of areas, each starting again at
// area 0, come in reverse.
function fileOrder(areas) {
  const runs = [];
  areas.forEach((a, i) => {
    const last = runs[runs.length - 1];
    if (!last || areas[i - 1].gauge !== a.gauge || a.index <= areas[i - 1].index) runs.push([i]);
    else last.push(i);
  });
  return runs.reverse().flat();
}

// The window's design point under a pointer event.
function designPoint(canvas, e) {
  const box = canvas.getBoundingClientRect();
  return [Math.floor((e.clientX - box.left) * canvas.width / box.width),
    Math.floor((e.clientY - box.top) * canvas.height / box.height)];
}

// The area on top at a point: the program lists the gauge drawn last
// first, each gauge's areas in its own order, as clicks find them.
function areaAt(view, [x, y]) {
  return view.areas.find((a) => x >= a.x && y >= a.y && x < a.x + a.width && y < a.y + a.height) || null;
}

function cursorOf(area) {
  const cursors = hook.numbers.cursors;
  if (!area) return 'default';
  if (area.cursor === cursors.increase) return UP_CURSOR;
  if (area.cursor === cursors.decrease) return DOWN_CURSOR;
  if (area.cursor === cursors.none) return 'default';
  return 'pointer';
}

function hover(view, e) {
  if (view.drag) return dragTo(view, e);
  const area = areaAt(view, designPoint(view.canvas, e));
  view.canvas.style.cursor = cursorOf(area);
  view.canvas.title = area ? area.name : '';
}

// The area of the same control that steps it `direction` (+1 up, -1 down).
function sideOf(view, area, direction) {
  if (!area || !area.direction) return null;
  return view.areas.find((a) => a.gauge === area.gauge && a.control === area.control && a.direction === direction) || null;
}

// Presses an area at its centre, as a click there would; a knob's area
// gets the knob's flag.
function press(view, area) {
  const numbers = hook.numbers;
  const events = area.events & numbers.knob ? numbers.knob : numbers.leftClick;
  return hook.click(view.window, area.x + (area.width >> 1), area.y + (area.height >> 1), events);
}

function step(view, area, direction) {
  const side = sideOf(view, area, direction);
  if (side) press(view, side);
  return !!side;
}

function wheel(view, e) {
  const area = areaAt(view, designPoint(view.canvas, e));
  if (!area || !area.direction) return;  // the page scrolls as usual
  e.preventDefault();
  const travel = e.deltaMode ? e.deltaY * LINE_PIXELS : e.deltaY;
  // A notch is one step however far it says it went; small moves add up.
  view.wheel = Math.abs(travel) >= WHEEL_PIXELS ? travel : view.wheel + travel;
  if (Math.abs(view.wheel) < WHEEL_PIXELS) return;
  step(view, area, view.wheel < 0 ? +1 : -1);
  view.wheel = 0;
}

// The press itself is drawing.js's click; moving up or down from it with the
// button held steps the control once every DRAG_PIXELS.
function startDrag(view, e) {
  if (e.button !== 0 || !e.isPrimary) return;
  const area = areaAt(view, designPoint(view.canvas, e));
  if (!area || !area.direction) return;
  view.drag = { area, y: e.clientY };
  view.canvas.setPointerCapture(e.pointerId);
}

function dragTo(view, e) {
  if (!(e.buttons & 1)) { view.drag = null; return; }
  const d = view.drag;
  while (Math.abs(d.y - e.clientY) >= DRAG_PIXELS) {
    const up = e.clientY < d.y;
    d.y += up ? -DRAG_PIXELS : DRAG_PIXELS;
    step(view, d.area, up ? +1 : -1);
  }
}

function choose(view, index) {
  view.focus = index;
  showRing(view);
  const area = view.areas[index];
  if (said) said.textContent = `${area.name} (${view.order.indexOf(index) + 1} of ${view.areas.length}, ${view.title})`;
}

// The ring is placed in percent of the window, so it follows the scale.
function showRing(view) {
  const area = view.areas[view.focus];
  if (!area) return;
  const { width, height } = view.canvas;
  Object.assign(view.ring.style, {
    left: `${100 * area.x / width}%`, top: `${100 * area.y / height}%`,
    width: `${100 * area.width / width}%`, height: `${100 * area.height / height}%`,
  });
  view.ring.hidden = false;
}

// The next shown window after this one (`by` +1) or before it (-1),
// round the end, takes the focus.
function otherWindow(view, by) {
  const shown = [...views.values()].filter((v) => v === view || !v.canvas.closest('figure').hidden);
  const next = shown[(shown.indexOf(view) + by + shown.length) % shown.length];
  if (next !== view) next.canvas.focus({ focusVisible: true });
}

function key(view, e) {
  if (e.key === 'PageDown' || e.key === 'PageUp') {
    otherWindow(view, e.key === 'PageDown' ? 1 : -1);
    e.preventDefault();
    return;
  }
  const count = view.areas.length;
  if (!count) return;
  const area = view.areas[view.focus];
  const at = view.order.indexOf(view.focus);
  if (e.key === 'ArrowRight' || e.key === 'ArrowLeft') {
    choose(view, view.order[at < 0 ? 0 : (at + (e.key === 'ArrowRight' ? 1 : count - 1)) % count]);
  } else if (e.key === 'Home' || e.key === 'End') {
    choose(view, view.order[e.key === 'Home' ? 0 : count - 1]);
  } else if ((e.key === 'ArrowUp' || e.key === 'ArrowDown') && area && area.direction) {
    step(view, area, e.key === 'ArrowUp' ? +1 : -1);
  } else if ((e.key === 'Enter' || e.key === ' ') && area) {
    press(view, area);
  } else {
    return;
  }
  e.preventDefault();
}
