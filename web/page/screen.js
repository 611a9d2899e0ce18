// screen.js - the panel on any screen: the windows scaled to the width
// there is (whole multiples, drawn pixel for pixel, where the panel fits;
// each window on its own, smoothed below its own size, where it does not),
// a button enlarging a window whose controls are too small for a finger, a
// fullscreen button, and the sound's volume and mute.
import { hook } from './hook.js';

export function setUpScreen() {
  const MAX_SCALE = 3;
  const ASIDE = 360 + 16;  // the side column's least width and its gap: style.css's
  // The least size of a control a finger can hit (CSS pixels): an enlarged
  // window makes its smallest area this big.
  const TARGET_PX = 24;
  const $ = (id) => document.getElementById(id);
  const windows = $('windows');
  let canvases = [];
  const smallest = new Map();  // canvas -> its smallest area's shorter side, in design units
  const enlarged = new Set();  // canvases a tap on their button enlarged

  // The screen view: every window where its position= puts it on the
  // simulator's screen, the screen scaled to the width there is.
  const screenView = $('screen-view');
  async function fitScreen(room) {
    const screen = hook.numbers.screen;
    const k = Math.min(1, room / screen.width);
    windows.style.width = `${Math.floor(screen.width * k)}px`;
    windows.style.height = `${Math.floor(screen.height * k)}px`;
    for (let i = 0; i < canvases.length; ++i) {
      const c = canvases[i];
      const at = await hook.windowOnScreen(i);
      Object.assign(c.closest('figure').style, { left: `${Math.round(at.x * k)}px`, top: `${Math.round(at.y * k)}px` });
      c.style.width = `${Math.round(c.width * k)}px`;
      c.style.height = `${Math.round(c.height * k)}px`;
      c.style.imageRendering = k === 1 ? 'pixelated' : 'auto';
    }
  }

  function fit() {
    if (!canvases.length) return;
    windows.classList.toggle('screen-view', screenView.checked);
    if (!screenView.checked) {
      windows.style.width = windows.style.height = '';
      for (const c of canvases) c.closest('figure').style.left = c.closest('figure').style.top = '';
    }
    const widest = Math.max(...canvases.map((c) => c.width));
    const main = windows.parentElement;
    const style = getComputedStyle(main);
    let room = main.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    if (document.fullscreenElement === windows) room = windows.clientWidth;
    // Beside the side column when both fit at the panel's own size, else
    // the column goes below (main wraps) and the panel has the width.
    else if (room >= widest + ASIDE) room -= ASIDE;
    if (screenView.checked) {
      fitScreen(room);
      return;
    }
    // Where the widest fits, every window at one scale, a whole multiple;
    // where it does not, each window on its own: at its own size if it
    // fits, else shrunk to the width.
    const common = room >= widest ? Math.min(MAX_SCALE, Math.floor(room / widest)) : null;
    for (const c of canvases) {
      const fitted = common || Math.min(1, room / c.width);
      const side = smallest.get(c);
      const small = side !== undefined && side * fitted < TARGET_PX;
      const enlarging = small && enlarged.has(c);
      const scale = enlarging ? TARGET_PX / side : fitted;
      // Enlarged, rounded up: the smallest control is never a hair short.
      const round = enlarging ? Math.ceil : Math.floor;
      c.style.width = `${round(c.width * scale)}px`;
      c.style.height = `${round(c.height * scale)}px`;
      c.style.imageRendering = Number.isInteger(scale) ? 'pixelated' : 'auto';
      const button = c.closest('figure').querySelector('.enlarge');
      if (button) {
        button.hidden = !small;
        button.textContent = enlarged.has(c) ? 'Fit to the screen' : 'Enlarge the controls';
        button.setAttribute('aria-pressed', String(enlarged.has(c)));
      }
    }
  }

  document.addEventListener('panel:windows', (e) => {
    canvases = e.detail.canvases;
    smallest.clear();
    enlarged.clear();
    fit();
  });
  // Once the areas are known, a window whose controls come out smaller than
  // a finger gets a button that enlarges it; the window then scrolls
  // sideways within its own frame, not the page.
  document.addEventListener('panel:areas', (e) => {
    for (const view of e.detail.views) {
      if (!view.areas.length) continue;
      smallest.set(view.canvas, Math.min(...view.areas.map((a) => Math.min(a.width, a.height))));
      const button = document.createElement('button');
      button.type = 'button';
      button.className = 'enlarge';
      button.hidden = true;
      button.addEventListener('click', () => {
        if (enlarged.has(view.canvas)) enlarged.delete(view.canvas); else enlarged.add(view.canvas);
        fit();
      });
      view.canvas.closest('figure').querySelector('figcaption').after(button);
    }
    fit();
  });
  window.addEventListener('resize', fit);
  for (const choice of document.querySelectorAll('input[name="view"]')) choice.addEventListener('change', fit);
  document.addEventListener('fullscreenchange', () => {
    $('fullscreen').textContent = document.fullscreenElement ? 'Leave full screen' : 'Full screen';
    fit();
  });

  const fullscreen = $('fullscreen');
  if (!document.fullscreenEnabled) fullscreen.hidden = true;
  fullscreen.addEventListener('click', () => {
    if (document.fullscreenElement) document.exitFullscreen();
    else windows.requestFullscreen().catch((error) => { $('status').textContent = 'No full screen: ' + error.message; });
  });

  const volume = $('volume');
  const mute = $('mute');
  function applyVolume() {
    const output = hook.soundOutput;
    const level = mute.checked ? 0 : Number(volume.value) / Number(volume.max);
    volume.setAttribute('aria-valuetext', mute.checked ? 'muted' : `${volume.value} percent`);
    if (output) output.gain.value = level;
  }
  volume.addEventListener('input', applyVolume);
  mute.addEventListener('change', applyVolume);
  document.addEventListener('panel:sound', applyVolume);
}
