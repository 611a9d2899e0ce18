// main.js - the page's scripts put to work, in this order: the parts that
// serve any page (the controls' names and keys, the fit to the screen, the
// help, placing gauges), then, on a served page, the panel itself with its
// log, form, clock and sound, a user's own panel, the list of windows and
// what gaugehost serve follows. Their answers to the page's events run in
// this order too: screen.js puts its button after a window's title first,
// and placing.js's coordinates, put there next, come between the two.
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
  // Opened as a file, the page cannot fetch its program: it says how to
  // serve it instead of loading for ever.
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
