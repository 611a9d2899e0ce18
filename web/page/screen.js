// screen.js - the panel on any screen: the windows scaled to the width
// there is (whole multiples, drawn pixel for pixel, where the panel fits;
// smoothed below its own size, where dropped pixels would break the
// digits), a fullscreen button, and the sound's volume and mute.
'use strict';

(() => {
  const MAX_SCALE = 3;
  const ASIDE = 360 + 16;  // the side column and its gap: style.css's
  const $ = (id) => document.getElementById(id);
  const windows = $('windows');
  let canvases = [];

  function fit() {
    if (!canvases.length) return;
    const widest = Math.max(...canvases.map((c) => c.width));
    const main = windows.parentElement;
    const style = getComputedStyle(main);
    let room = main.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    if (document.fullscreenElement === windows) room = windows.clientWidth;
    // Beside the side column when both fit at the panel's own size, else
    // the column goes below (main wraps) and the panel has the width.
    else if (room >= widest + ASIDE) room -= ASIDE;
    const scale = room >= widest ? Math.min(MAX_SCALE, Math.floor(room / widest)) : room / widest;
    for (const c of canvases) {
      c.style.width = `${Math.floor(c.width * scale)}px`;
      c.style.height = `${Math.floor(c.height * scale)}px`;
      c.style.imageRendering = Number.isInteger(scale) ? 'pixelated' : 'auto';
    }
  }

  document.addEventListener('panel:windows', (e) => {
    canvases = e.detail.canvases;
    fit();
  });
  window.addEventListener('resize', fit);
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
    const output = window.panel && window.panel.soundOutput;
    const level = mute.checked ? 0 : Number(volume.value) / Number(volume.max);
    volume.setAttribute('aria-valuetext', mute.checked ? 'muted' : `${volume.value} percent`);
    if (output) output.gain.value = level;
  }
  volume.addEventListener('input', applyVolume);
  mute.addEventListener('change', applyVolume);
  document.addEventListener('panel:sound', applyVolume);
})();
