// window-list.js - every window of the panel named, with its ident and
// whether it is shown, each with a box that shows or hides it: a pop-up
// that no gauge of the panel opens is reached here too.
import { hook } from './hook.js';

export function listWindows() {
  // The gauges open and close windows as they run: the boxes follow them
  // this often.
  const REFRESH_MS = 250;
  const list = document.getElementById('window-list');
  let boxes = [];

  async function build() {
    list.textContent = '';
    boxes = [];
    for (let i = 0; i < hook.windowCount(); ++i) {
      const info = await hook.windowInfo(i);
      const item = document.createElement('li');
      const label = document.createElement('label');
      const box = document.createElement('input');
      box.type = 'checkbox';
      box.checked = info.shown;
      box.addEventListener('change', () => { hook.showWindow(i, box.checked); });
      label.append(box, ` ${info.title}`);
      const ident = document.createElement('span');
      ident.className = 'ident';
      ident.textContent = info.ident >= 0 ? `ident ${info.ident}` : 'no ident';
      label.append(' ', ident);
      item.append(label);
      list.append(item);
      boxes.push(box);
    }
  }

  async function refresh() {
    for (let i = 0; i < boxes.length; ++i) {
      const info = await hook.windowInfo(i);
      if (boxes[i] && boxes[i].checked !== info.shown) boxes[i].checked = info.shown;
    }
  }

  document.addEventListener('panel:windows', () => { build(); });
  setInterval(() => { if (boxes.length) refresh(); }, REFRESH_MS);
}
