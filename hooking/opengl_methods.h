#pragma once
// Names of the OpenGL method table's entries, looked up in opengl32.dll.

constexpr int openGlMethodCount = 337;
extern const char* const openGlMethodNames[openGlMethodCount];
