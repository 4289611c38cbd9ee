// ChannelControl::setVolume and setPitch with a hot-patchable prologue, so that a hook has whole
// instructions to relocate; each undoes it and goes on in the C++ implementation (audio.cpp).
  .intel_syntax noprefix
  .text

  .globl _fmodSetVolume
_fmodSetVolume:
  {load} mov edi, edi                  // 8B FF
  push ebp                      // 55
  {load} mov ebp, esp                  // 8B EC
  pop ebp                       // 5D
  jmp _channelSetVolume@8       // E9 rel32

  .globl _fmodSetPitch
_fmodSetPitch:
  {load} mov edi, edi                  // 8B FF
  push ebp                      // 55
  {load} mov ebp, esp                  // 8B EC
  pop ebp                       // 5D
  jmp _channelSetPitch@8        // E9 rel32
