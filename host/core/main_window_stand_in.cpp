/* main_window_stand_in.cpp - under the stand-in layer there is no window to
 * make: the stand-in answers GetActiveWindow itself. */
#include "main_window.h"

bool EnsureMainWindow() { return true; }
