// A canvas as the reader's screen shows it, drawn in pixels: each of the
// 80 x 25 cells a glyph of the code page 437 font in the cell's colours.
#pragma once

#include "proof/png_image.h"
#include "term/canvas.h"
#include "term/screen_output.h"

inline constexpr int PictureWidth = CanvasCols * 8;
inline constexpr int PictureHeight = CanvasRows * 16;

// Attribute bit 7 as mode says: the eight bright backgrounds (BrightOrBlink,
// BrightOrPlain, as the text viewer and iCE art show it), or blink (Blink),
// which a still picture shows in the phase when the glyph is on, on the
// plain background.
TPicture CanvasPicture(const TCanvas& canvas, TBit7 mode);
