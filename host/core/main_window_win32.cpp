/* main_window_win32.cpp - a hidden, active main window for the Windows host. */
#include <windows.h>

#include "main_window.h"

bool EnsureMainWindow() {
  // The window is made once per process. A failed CreateWindowExA leaves a null handle that later
  // calls keep and report as false.
  static HWND window = [] {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "GaugeHostMainWindow";
    RegisterClassA(&wc);
    return CreateWindowExA(0, wc.lpszClassName, "gaugehost", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, nullptr, nullptr,
                           wc.hInstance, nullptr);
  }();
  if (window && GetActiveWindow() != window) SetActiveWindow(window);
  // True only when activation took hold, not merely when the window exists.
  return window && GetActiveWindow() == window;
}
