// main.js - the page's scripts put to work, in this order: the parts that
// serve any page (the controls' names and keys, the fit to the screen, the
// help, placing gauges), then, on a served page, the panel itself with its
// log, form, clock and sound, a user's own panel, the list of windows and
// what gaugehost serve follows. The order is the order their answers to
// the page's events run in: screen.js's buttons go beside a window's title
// before placing.js's coordinates.
//
// scripts/build-web.sh bundles this file and every module it imports into
// page.js, one script.
import { setUpClock } from './clock.js';
import { setUpControls } from './controls.js';
import { setUpForm } from './form.js';
import { setUpHelp } from './help.js';
import { hook } from './hook.js';
import { sayNotServed, startPage } from './lifecycle.js';
import { offerOwnPanel } from './own-panel.js';
import { setUpPlacing } from './placing.js';
import { setUpReadout } from './readout.js';
import { setUpScreen } from './screen.js';
import { followServedPanel } from './served.js';
import { startSoundOnGesture } from './sound.js';
import { listWindows } from './window-list.js';

setUpControls();
setUpScreen();
setUpHelp();
setUpPlacing();
if (location.protocol === 'file:') {
  // The browser refuses a file the program's fetch: nothing runs.
  sayNotServed();
} else {
  setUpReadout();
  setUpForm();
  setUpClock();
  startSoundOnGesture();
  // The hook is there before the first load starts, for the tests to wait on.
  window.panel = hook;
  hook.ready = startPage();
  offerOwnPanel();
  listWindows();
  followServedPanel();
}
