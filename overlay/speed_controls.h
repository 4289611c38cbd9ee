#pragma once
// What the utilities window's two buttons do when clicked.

// "Apply FPS": the director draws overlay.fpsInput frames a second. A rate that is not a
// positive finite number (or whose interval is not finite) changes nothing.
void applyFrameRate();
// "Apply Speedhack": overlay.speedInput becomes the applied speed of the clocks and, while the
// audio switch is on, of the audio. A speed that is not positive and finite changes nothing.
void applySpeed();
