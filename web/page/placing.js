// placing.js - help for placing gauges: a box that outlines every clickable
// area with its name, and the design coordinates of the pointer, in the
// panel file's units, beside the window's title while it is over a window.
export function setUpPlacing() {
  const $ = (id) => document.getElementById(id);
  const toggle = $('outline-areas');
  let views = [];

  function outline(view) {
    const stage = view.canvas.parentElement;
    const old = stage.querySelector('.outlines');
    if (old) old.remove();
    if (!toggle.checked) return;
    const layer = document.createElement('div');
    layer.className = 'outlines';
    const { width, height } = view.canvas;
    for (const area of view.areas) {
      const box = document.createElement('div');
      box.className = 'outline';
      // In percent of the window, so that the boxes follow its scale.
      Object.assign(box.style, { left: `${100 * area.x / width}%`, top: `${100 * area.y / height}%`,
                                 width: `${100 * area.width / width}%`, height: `${100 * area.height / height}%` });
      const name = document.createElement('span');
      name.textContent = area.name;
      box.append(name);
      layer.append(box);
    }
    stage.append(layer);
  }

  function trackPointer(view) {
    const figure = view.canvas.closest('figure');
    const at = document.createElement('span');
    at.className = 'at';
    figure.querySelector('figcaption').after(at);
    view.canvas.addEventListener('pointermove', (e) => {
      const box = view.canvas.getBoundingClientRect();
      const x = Math.floor((e.clientX - box.left) * view.canvas.width / box.width);
      const y = Math.floor((e.clientY - box.top) * view.canvas.height / box.height);
      at.textContent = `x ${x}, y ${y}`;
    });
    view.canvas.addEventListener('pointerleave', () => { at.textContent = ''; });
  }

  document.addEventListener('panel:areas', (e) => {
    views = e.detail.views;
    for (const view of views) {
      trackPointer(view);
      outline(view);
    }
  });
  toggle.addEventListener('change', () => views.forEach(outline));
}
