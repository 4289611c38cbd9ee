// libcocos2d.dll of the stand-in game: the director with its animation interval and delta time,
// the scheduler with its time scale, the touch and keyboard dispatchers, and the main loop that
// measures time with kernel32's QueryPerformanceCounter, waits for the animation interval, runs
// one scheduler step, draws with OpenGL and presents with wglSwapBuffers.
#include <windows.h>
#include <GL/gl.h>

#include "platform/calling.h"
#include "standin/engine/engine_api.h"

// opengl32's present; the Windows headers declare only gdi32's SwapBuffers, which calls it.
extern "C" __declspec(dllimport) BOOL WINAPI wglSwapBuffers(HDC deviceContext);

struct CCScheduler {
  float timeScale = 1.0f;  // factor on every step
};

struct CCTouchDispatcher {
  bool dispatchEvents = true;  // mouse clicks become touches
};

struct CCKeyboardDispatcher {
  int keysDispatched = 0;  // key events handed to the game
};

struct CCDirector {
  double animationInterval = 1.0 / 60.0;  // seconds per drawn frame
  float deltaTime = 0.0f;                 // the frame's step, measured or set
  CCScheduler* scheduler;
  CCTouchDispatcher* touchDispatcher;
  CCKeyboardDispatcher* keyboardDispatcher;
};

namespace {

struct EngineState {
  CCScheduler scheduler;
  CCTouchDispatcher touchDispatcher;
  CCKeyboardDispatcher keyboardDispatcher;
  CCDirector director{1.0 / 60.0, 0.0f, &scheduler, &touchDispatcher, &keyboardDispatcher};
  HWND window = nullptr;
  HDC deviceContext = nullptr;
  HGLRC glContext = nullptr;
  const EngineDelegates* delegates = nullptr;  // set while the loop runs
  LARGE_INTEGER frequency{};                   // counter ticks per second
  LARGE_INTEGER loopStart{};                   // the counter when the loop began
  bool quitRequested = false;
  int exitCode = 0;
};

EngineState engine;

}  // namespace

// The hookable entries of engine_entries.S.
extern "C" bool DAVA_THISCALL ccDispatchKeyboardMSG(CCKeyboardDispatcher* dispatcher, int key, bool down);
extern "C" void DAVA_THISCALL ccSchedulerUpdate(CCScheduler* scheduler, float step);

extern "C" {

CCDirector* ccSharedDirector() { return &engine.director; }
double DAVA_THISCALL ccGetAnimationInterval(CCDirector* director) { return director->animationInterval; }
void DAVA_THISCALL ccSetAnimationInterval(CCDirector* director, double seconds) {
  director->animationInterval = seconds;
}
void DAVA_THISCALL ccSetDeltaTime(CCDirector* director, float seconds) { director->deltaTime = seconds; }
CCScheduler* DAVA_THISCALL ccGetScheduler(CCDirector* director) { return director->scheduler; }
CCTouchDispatcher* DAVA_THISCALL ccGetTouchDispatcher(CCDirector* director) {
  return director->touchDispatcher;
}
float DAVA_THISCALL ccGetTimeScale(CCScheduler* scheduler) { return scheduler->timeScale; }
void DAVA_THISCALL ccSetDispatchEvents(CCTouchDispatcher* dispatcher, bool on) {
  dispatcher->dispatchEvents = on;
}

// The scheduler's step: the scheduled update of the game with the step times the time scale.
void DAVA_THISCALL ccSchedulerUpdateImpl(CCScheduler* scheduler, float step) {
  if (scheduler->timeScale != 1.0f) step *= scheduler->timeScale;
  if (engine.delegates && engine.delegates->update) engine.delegates->update(engine.delegates->user, step);
}

// Hands a key event to the game's keyboard delegate; true when the game used it.
bool DAVA_THISCALL ccDispatchKeyboardImpl(CCKeyboardDispatcher* dispatcher, int key, bool down) {
  ++dispatcher->keysDispatched;
  if (!engine.delegates || !engine.delegates->key) return false;
  return engine.delegates->key(engine.delegates->user, key, down);
}

}  // extern "C"

namespace {

void dispatchTouch(bool down) {
  if (!engine.touchDispatcher.dispatchEvents) return;
  if (engine.delegates && engine.delegates->touch) engine.delegates->touch(engine.delegates->user, down);
}

LRESULT CALLBACK engineWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
      ccDispatchKeyboardMSG(&engine.keyboardDispatcher, static_cast<int>(wParam), message == WM_KEYDOWN);
      return 0;
    case WM_LBUTTONDOWN:
      dispatchTouch(true);
      return 0;
    case WM_LBUTTONUP:
      dispatchTouch(false);
      return 0;
    case WM_CLOSE:
      engineQuit(0);
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

double secondsSince(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
  return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(engine.frequency.QuadPart);
}

// Waits for the rest of the frame in small sleeps; a busy wait would starve the other Wine
// processes of a test run.
void pause(double remaining) { Sleep(remaining > 0.002 ? 1 : 0); }

}  // namespace

bool engineOpenWindow(const char* title, int width, int height) {
  WNDCLASSA windowClass{};
  windowClass.style = CS_OWNDC;
  windowClass.lpfnWndProc = engineWindowProc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  windowClass.lpszClassName = "StandinGameWindow";
  if (!RegisterClassA(&windowClass)) return false;
  // A borderless window at the screen's corner: client and screen coordinates agree, which the
  // tests' clicks rely on.
  engine.window = CreateWindowExA(0, windowClass.lpszClassName, title, WS_POPUP | WS_VISIBLE, 0, 0, width,
                                  height, nullptr, nullptr, windowClass.hInstance, nullptr);
  if (!engine.window) return false;
  engine.deviceContext = GetDC(engine.window);
  PIXELFORMATDESCRIPTOR format{};
  format.nSize = sizeof format;
  format.nVersion = 1;
  format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  format.iPixelType = PFD_TYPE_RGBA;
  format.cColorBits = 32;
  format.cDepthBits = 24;
  const int chosen = ChoosePixelFormat(engine.deviceContext, &format);
  if (!chosen || !SetPixelFormat(engine.deviceContext, chosen, &format)) return false;
  engine.glContext = wglCreateContext(engine.deviceContext);
  if (!engine.glContext || !wglMakeCurrent(engine.deviceContext, engine.glContext)) return false;
  glViewport(0, 0, width, height);
  return true;
}

int engineRun(const EngineDelegates* delegates) {
  engine.delegates = delegates;
  QueryPerformanceFrequency(&engine.frequency);
  QueryPerformanceCounter(&engine.loopStart);
  LARGE_INTEGER last = engine.loopStart;
  while (!engine.quitRequested) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) engine.quitRequested = true;
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    if (engine.quitRequested) break;

    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    const double elapsed = secondsSince(last, now);
    if (elapsed < engine.director.animationInterval) {
      pause(engine.director.animationInterval - elapsed);
      continue;
    }
    last = now;
    engine.director.deltaTime = static_cast<float>(elapsed);

    if (delegates->beforeFrame) delegates->beforeFrame(delegates->user);
    ccSchedulerUpdate(&engine.scheduler, engine.director.deltaTime);
    if (delegates->afterFrame) delegates->afterFrame(delegates->user);

    glClearColor(0.10f, 0.14f, 0.30f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    if (delegates->draw) delegates->draw(delegates->user);
    wglSwapBuffers(engine.deviceContext);
  }
  engine.delegates = nullptr;
  return engine.exitCode;
}

void engineQuit(int exitCode) {
  engine.exitCode = exitCode;
  engine.quitRequested = true;
}

HWND engineWindow() { return engine.window; }

double engineClock() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return engine.frequency.QuadPart ? secondsSince(engine.loopStart, now) : 0.0;
}
