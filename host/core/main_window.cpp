/* main_window.cpp - a hidden, active main window for the Windows host. */
#include "main_window.h"

#ifdef _WIN32
#include <windows.h>

bool EnsureMainWindow() {
  // The lambda runs on the first call only. If registration or creation fails, the null handle is
  // kept, so every later call returns false without trying again.
  static HWND window = [] {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "GaugeHostMainWindow";
    RegisterClassA(&wc);
    return CreateWindowExA(0, wc.lpszClassName, "gaugehost", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, nullptr, nullptr,
                           wc.hInstance, nullptr);
  }();
  // Activation is checked on each call, because another window may have taken it since.
  if (window && GetActiveWindow() != window) SetActiveWindow(window);
  return window && GetActiveWindow() == window;
}
#else
bool EnsureMainWindow() { return true; }
#endif
