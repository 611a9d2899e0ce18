/* main_window.h - the simulator's main window, as far as a gauge can tell:
 * the active window of the host's thread, which the engine-3 sounds hand to
 * DirectSound. Natively the stand-in answers GetActiveWindow itself. */
#ifndef GAUGE_HOST_MAIN_WINDOW_H
#define GAUGE_HOST_MAIN_WINDOW_H

/* Makes a hidden window and activates it, once per process, in the Windows
 * build; nothing natively. True when the thread has an active window. */
bool EnsureMainWindow();

#endif
