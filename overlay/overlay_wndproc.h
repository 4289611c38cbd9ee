#pragma once
// The game window's procedure while the overlay is set up (Windows only): every message goes
// to the UI library first; what it does not take goes to the game's own procedure.
#include <windows.h>

LRESULT WINAPI overlayWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
