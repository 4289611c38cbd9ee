#pragma once
// The overlay's look: spacing, rounding and colours of the UI library's style, and its fonts.

// Sets the style and loads "\Fonts\Micross.ttf" of the Windows folder at 18 px (bodyFont, the
// atlas's first and so default font) and 28 px (titleFont). When the folder or the file is not
// available both stay none and the atlas holds the library's built-in font. Run once, with the
// UI context current and before its first frame.
void setupOverlayStyle();
