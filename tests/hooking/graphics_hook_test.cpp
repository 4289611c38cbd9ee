// The graphics hook against fake modules registered with the native OS seam.
#include "hooking/graphics_hook.h"

#include <gtest/gtest.h>

#include "hooking/hook_engine.h"
#include "tests/hooking/emitted_code.h"

namespace {

using SwapFn = int (*)(void*);

SwapFn realSwap = nullptr;
int swapsSeen = 0;
int overlaySwap(void* dc) {
  ++swapsSeen;
  return realSwap(dc) + 100;
}

int moduleStandIn = 0;  // the fake modules' handles: addresses of these
int direct3dStandIn = 0;

class GraphicsHook : public ::testing::Test {
 protected:
  void TearDown() override {
    graphicsHookShutdown();
    hookUninitialise();
    osClearModules();
    realSwap = nullptr;
    swapsSeen = 0;
  }
  EmittedCode code;
};

// int swap(void*) { return 1; } with Wine's prologue: mov edi, edi; push ebp; mov ebp, esp;
// mov eax, 1; pop ebp; ret
uint8_t* emitSwap(EmittedCode& code) { return code.emit({0x8B, 0xFF, 0x55, 0x8B, 0xEC, 0xB8, 1, 0, 0, 0, 0x5D, 0xC3}); }

TEST_F(GraphicsHook, BindsSwapBuffersOfOpenGl) {
  uint8_t* swap = emitSwap(code);
  uint8_t* accum = emitSwap(code);
  osRegisterModule("OPENGL32.dll", &moduleStandIn);
  osRegisterSymbol(&moduleStandIn, "wglSwapBuffers", swap);
  osRegisterSymbol(&moduleStandIn, "glAccum", accum);

  ASSERT_EQ(graphicsHookSetUp(), HookStatus::Ok);
  EXPECT_EQ(graphicsHookSwapBuffers(), swap);
  ASSERT_EQ(graphicsHookSetUp(), HookStatus::Ok) << "once set up, a set-up changes nothing";
  EXPECT_EQ(graphicsHookSwapBuffers(), swap);

  ASSERT_EQ(graphicsHookBindTyped<SwapFn>(&realSwap, overlaySwap), HookStatus::Ok);
  volatile SwapFn call = reinterpret_cast<SwapFn>(swap);
  EXPECT_EQ(call(nullptr), 101) << "bound means enabled";
  EXPECT_EQ(swapsSeen, 1);
  volatile SwapFn other = reinterpret_cast<SwapFn>(accum);
  EXPECT_EQ(other(nullptr), 1) << "no other OpenGL function is hooked";
  // A second bind fails and leaves its place alone.
  SwapFn second = nullptr;
  EXPECT_EQ(graphicsHookBindTyped<SwapFn>(&second, overlaySwap), HookStatus::AlreadyCreated);
  EXPECT_EQ(second, nullptr);

  graphicsHookShutdown();
  EXPECT_EQ(graphicsHookSwapBuffers(), nullptr);
  ASSERT_EQ(hookDisableAll(), HookStatus::Ok);
  EXPECT_EQ(call(nullptr), 1);
}

TEST_F(GraphicsHook, WithoutOpenGlTheSetUpSucceedsAndTheBindDoesNothing) {
  uint8_t* swap = emitSwap(code);
  // None loaded; then only a Direct3D library: nothing this bot can draw with.
  for (bool direct3d : {false, true}) {
    SCOPED_TRACE(direct3d ? "only a Direct3D library loaded" : "no graphics library loaded");
    if (direct3d) osRegisterModule("d3d9.dll", &direct3dStandIn);
    EXPECT_EQ(graphicsHookSetUp(), HookStatus::Ok);
    EXPECT_EQ(graphicsHookSwapBuffers(), nullptr);
    EXPECT_EQ(graphicsHookBindTyped<SwapFn>(&realSwap, overlaySwap), HookStatus::BadArgument);
    EXPECT_EQ(realSwap, nullptr);
  }

  // Direct3D loaded first, then opengl32: OpenGL is chosen, the API the game draws with.
  osRegisterModule("opengl32.dll", &moduleStandIn);
  osRegisterSymbol(&moduleStandIn, "wglSwapBuffers", swap);
  ASSERT_EQ(graphicsHookSetUp(), HookStatus::Ok);
  EXPECT_EQ(graphicsHookSwapBuffers(), swap);
  ASSERT_EQ(graphicsHookBindTyped<SwapFn>(&realSwap, overlaySwap), HookStatus::Ok);
  volatile SwapFn call = reinterpret_cast<SwapFn>(swap);
  EXPECT_EQ(call(nullptr), 101);
}

}  // namespace
