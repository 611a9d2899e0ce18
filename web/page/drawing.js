// drawing.js - the panel's windows on the page: one canvas a window, drawn
// from the pictures the program keeps, and a click or tap on one sent to
// the gauge under the pointer.
import { program, numbers } from './program.js';
import { showTrace } from './readout.js';

let windows = [];  // {figure, canvas, context, shown, image, pixels} a window

// The canvases, in the program's order of windows.
export const windowCanvases = () => windows.map((w) => w.canvas);
export const windowCount = () => windows.length;

// A figure with a caption and a canvas for each window of the program now
// running, in place of the ones before.
export function buildWindows() {
  const host = document.getElementById('windows');
  host.textContent = '';
  windows = [];
  const count = program._PanelWindowCount();
  for (let i = 0; i < count; ++i) {
    const figure = document.createElement('figure');
    figure.className = 'window';
    const caption = document.createElement('figcaption');
    caption.textContent = program.UTF8ToString(program._PanelWindowTitle(i));
    const canvas = document.createElement('canvas');
    canvas.width = program._PanelWindowWidth(i);
    canvas.height = program._PanelWindowHeight(i);
    canvas.id = 'window' + i;
    // Pointer events: a touch is a click as a mouse's left button is.
    canvas.addEventListener('pointerdown', (e) => {
      if (e.button !== 0 || !e.isPrimary) return;
      const x = Math.floor(e.offsetX * canvas.width / canvas.clientWidth);
      const y = Math.floor(e.offsetY * canvas.height / canvas.clientHeight);
      click(i, x, y, numbers.leftClick);
    });
    figure.append(caption, canvas);
    host.append(figure);
    // Opaque, as every picture of the program is: the browser then takes
    // a picture without working on its alpha, and the first one in half
    // the time.
    const context = canvas.getContext('2d', { alpha: false });
    windows.push({ figure, canvas, context, shown: false, image: null, pixels: 0 });
  }
}

// Each window's ImageData is a view of the picture in the program's
// memory, not a copy: only the part the program says changed is put on
// the canvas, and a window just shown is put whole, since its canvas may
// show a picture from before it was hidden. The view is made again when
// the picture moved or the memory grew (which leaves old views empty).
export function drawWindows() {
  windows.forEach((w, i) => {
    const shown = !!program._PanelWindowShown(i);
    if (w.figure.hidden === shown) w.figure.hidden = !shown;
    const justShown = shown && !w.shown;
    w.shown = shown;
    if (!shown) return;
    const drawn = program._PanelRender(i);
    if (!drawn || (drawn === 1 && !justShown)) return;
    const { width, height } = w.canvas;
    const pixels = program._PanelPixels();
    if (!w.image || w.pixels !== pixels || w.image.data.buffer !== program.HEAPU8.buffer) {
      w.image = new ImageData(new Uint8ClampedArray(program.HEAPU8.buffer, pixels, width * height * 4), width, height);
      w.pixels = pixels;
    }
    const [x, y, cx, cy] = justShown ? [0, 0, width, height]
      : new Int32Array(program.HEAPU8.buffer, program._PanelChanged(), 4);
    w.context.putImageData(w.image, 0, 0, x, y, cx, cy);
  });
}

// A mouse event at x, y of window `index` reaches the gauge on top there,
// and shows at once what it changed (the radio writes the number it sent
// until the next tick). Whether it reached a gauge.
export function click(index, x, y, events) {
  if (!program || !Number.isInteger(index) || !Number.isFinite(x) || !Number.isFinite(y)) return false;
  const reached = !!program._PanelClick(index, x, y, events >>> 0);
  if (reached) {
    drawWindows();
    showTrace();
  }
  return reached;
}
