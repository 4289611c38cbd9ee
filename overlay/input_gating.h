#pragma once
// Keeps the clicks and keys that the overlay takes from reaching the game.

// Touch dispatch and overlay.keyboardPassThrough are on unless the overlay is visible and the
// UI library wants the mouse or the keyboard. Run once in every presented frame.
void updateInputGating();
