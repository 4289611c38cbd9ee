#pragma once
// The overlay's windows, built in every visible frame in this order, between the UI
// library's NewFrame and EndFrame. A widget's action runs inside the call, in the frame in
// which the user clicks it.

// Window flags of all three: NoTitleBar | NoResize | NoScrollbar | NoCollapse.
constexpr int overlayWindowFlags = 1 | 2 | 8 | 32;  // 43

void drawBotWindow();        // "info": title, current Replay, mode, import, rename, save, options
void drawUtilitiesWindow();  // "utilities": frame rate, speed, frame counter; set rate and speed
void drawHacksWindow();      // "hacks": the five switches
void drawInputsWindow();     // "Inputs", while shown: the current Replay's inputs and their edits

// The bot window's collapsing "Render" section, after its other rows; while open the window
// grows to fit it.
void drawRenderSection();
bool renderSectionOpen();

// The bot window's collapsing "Mend" section, after the Render section: Take Over, its option
// and the player recorded live; while open the window grows to fit it.
void drawMendSection();
bool mendSectionOpen();
