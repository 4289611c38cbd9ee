// FMOD's member functions with a hot-patchable prologue, so that a hook has whole instructions
// to relocate; each undoes it and goes on in the C++ implementation (audio.cpp).
  .intel_syntax noprefix
  .text

.macro entry name, body
  .globl \name
\name:
  {load} mov edi, edi                  // 8B FF
  push ebp                      // 55
  {load} mov ebp, esp                  // 8B EC
  pop ebp                       // 5D
  jmp \body                     // E9 rel32
.endm

  entry _fmodSetVolume, _channelSetVolume@8
  entry _fmodSetPitch, _channelSetPitch@8
  entry _fmodCreateSound, _systemCreateSound@20
  entry _fmodCreateStream, _systemCreateStream@20
  entry _fmodPlaySound, _systemPlaySound@20
  entry _fmodSetPosition, _channelSetPosition@12
  entry _fmodSetPaused, _channelSetPaused@8
  entry _fmodStop, _channelStop@4
