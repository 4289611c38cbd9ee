// libcocos2d.dll of the stand-in game, modelled on the engine's Windows build: the director (a
// display-link director whose virtual setAnimationInterval stores the interval and hands it to
// the application) with its delta time, the scheduler with its time scale, the touch and
// keyboard dispatchers, and the application's main loop, which measures time with kernel32's
// QueryPerformanceCounter, waits for the application's interval, runs one scheduler step, draws
// with OpenGL and presents with wglSwapBuffers. The exports are listed in cocos2d.def.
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

// The Windows application: it keeps the frame interval as performance-counter ticks, which
// is what its main loop (engineRun) compares the elapsed ticks with. There is no way to read
// the interval back in seconds, as in the engine's Windows build.
struct CCApplication {
  LONGLONG animationIntervalTicks = 0;
};

// The engine's director: setAnimationInterval is pure virtual, so the library has no code and
// no export for it; the game's director is a CCDisplayLinkDirector below.
class CCDirector {
 public:
  virtual ~CCDirector() = default;
  virtual void setAnimationInterval(double seconds) = 0;
  virtual CCScheduler* getScheduler() { return scheduler; }
  virtual CCTouchDispatcher* getTouchDispatcher() { return touchDispatcher; }

  double animationInterval = 0.0;  // seconds per drawn frame, as last set on the director
  float deltaTime = 0.0f;          // the frame's step, measured or set
  CCScheduler* scheduler = nullptr;
  CCTouchDispatcher* touchDispatcher = nullptr;
  CCKeyboardDispatcher* keyboardDispatcher = nullptr;
};

extern "C" void DAVA_THISCALL ccApplicationSetAnimationInterval(CCApplication* application, double seconds);
extern "C" CCApplication* ccSharedApplication();

// What the engine's CCDisplayLinkDirector does: store the interval in the director, where
// getAnimationInterval reads it, and hand it to the application, whose loop waits on it.
class CCDisplayLinkDirector final : public CCDirector {
 public:
  void setAnimationInterval(double seconds) override {
    animationInterval = seconds;
    ccApplicationSetAnimationInterval(ccSharedApplication(), seconds);
  }
};

namespace {

constexpr double gameFrameInterval = 1.0 / 60.0;  // what the game's start-up sets

struct EngineState {
  CCScheduler scheduler;
  CCTouchDispatcher touchDispatcher;
  CCKeyboardDispatcher keyboardDispatcher;
  CCApplication application;
  CCDisplayLinkDirector director;
  HWND window = nullptr;
  HDC deviceContext = nullptr;
  HGLRC glContext = nullptr;
  const EngineDelegates* delegates = nullptr;  // set while the loop runs
  LARGE_INTEGER frequency{};                   // counter ticks per second
  LARGE_INTEGER loopStart{};                   // the counter when the loop began
  bool quitRequested = false;
  int exitCode = 0;

  EngineState() {
    director.scheduler = &scheduler;
    director.touchDispatcher = &touchDispatcher;
    director.keyboardDispatcher = &keyboardDispatcher;
  }
};

EngineState engine;

}  // namespace

// The hookable entries of engine_entries.S.
extern "C" bool DAVA_THISCALL ccDispatchKeyboardMSG(CCKeyboardDispatcher* dispatcher, int key, bool down);
extern "C" void DAVA_THISCALL ccSchedulerUpdate(CCScheduler* scheduler, float step);

extern "C" {

CCDirector* ccSharedDirector() { return &engine.director; }
double DAVA_THISCALL ccGetAnimationInterval(CCDirector* director) { return director->animationInterval; }
void DAVA_THISCALL ccSetDeltaTime(CCDirector* director, float seconds) { director->deltaTime = seconds; }
CCScheduler* DAVA_THISCALL ccGetScheduler(CCDirector* director) { return director->CCDirector::getScheduler(); }
CCTouchDispatcher* DAVA_THISCALL ccGetTouchDispatcher(CCDirector* director) {
  return director->CCDirector::getTouchDispatcher();
}
float DAVA_THISCALL ccGetTimeScale(CCScheduler* scheduler) { return scheduler->timeScale; }
void DAVA_THISCALL ccSetDispatchEvents(CCTouchDispatcher* dispatcher, bool on) { dispatcher->dispatchEvents = on; }

CCApplication* ccSharedApplication() { return &engine.application; }
void DAVA_THISCALL ccApplicationSetAnimationInterval(CCApplication* application, double seconds) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  application->animationIntervalTicks = static_cast<LONGLONG>(seconds * static_cast<double>(frequency.QuadPart));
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
    case WM_LBUTTONDOWN: dispatchTouch(true); return 0;
    case WM_LBUTTONUP: dispatchTouch(false); return 0;
    case WM_CLOSE: engineQuit(0); return 0;
    default: return DefWindowProcA(window, message, wParam, lParam);
  }
}

double secondsSince(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
  return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(engine.frequency.QuadPart);
}

// Waits for the rest of the frame in small sleeps; a busy wait would starve the other Wine
// processes of a test run.
void sleepTowards(double remaining) { Sleep(remaining > 0.002 ? 1 : 0); }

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
  engine.window = CreateWindowExA(0, windowClass.lpszClassName, title, WS_POPUP | WS_VISIBLE, 0, 0, width, height,
                                  nullptr, nullptr, windowClass.hInstance, nullptr);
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
  // The game's start-up, as the application delegate does it: the interval through the
  // director's virtual, which hands it on to the application.
  CCDirector* director = &engine.director;
  director->setAnimationInterval(gameFrameInterval);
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

    // The application's interval paces the loop, as in CCApplication::run; the director's
    // stored interval plays no part in it.
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    const LONGLONG interval = engine.application.animationIntervalTicks;
    if (now.QuadPart - last.QuadPart < interval) {
      sleepTowards(static_cast<double>(interval - (now.QuadPart - last.QuadPart)) /
                   static_cast<double>(engine.frequency.QuadPart));
      continue;
    }
    const double elapsed = secondsSince(last, now);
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
