// The two engine functions the bot hooks, with the prologues a compiler gives them, so that a
// hook has whole instructions to relocate. Each undoes its prologue and goes on in the C++
// implementation with the receiver in ECX and the arguments untouched (engine.cpp).
  .intel_syntax noprefix
  .text

// bool CCKeyboardDispatcher::dispatchKeyboardMSG(enumKeyCodes key, bool down), thiscall.
  .globl _ccDispatchKeyboardMSG
_ccDispatchKeyboardMSG:
  {load} mov edi, edi                  // 8B FF
  push ebp                      // 55
  {load} mov ebp, esp                  // 8B EC
  pop ebp                       // 5D
  jmp _ccDispatchKeyboardImpl   // E9 rel32

// void CCScheduler::update(float dt), thiscall.
  .globl _ccSchedulerUpdate
_ccSchedulerUpdate:
  push ebp                      // 55
  {load} mov ebp, esp                  // 8B EC
  push esi                      // 56
  push edi                      // 57
  pop edi                       // 5F
  pop esi                       // 5E
  pop ebp                       // 5D
  jmp _ccSchedulerUpdateImpl    // E9 rel32
