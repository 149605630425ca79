/*
 * Turns a text screen into a picture of palette indices, cell by cell, leaving the actual colours
 * to whoever encodes it.
 */
#include "proof/cell_picture.h"

#include "proof/cp437_font.h"

TPicture CanvasPicture(const TCanvas& canvas, TBit7 mode) {
    TPicture picture(PictureWidth, PictureHeight);
    const bool bright = mode != TBit7::Blink;
    for (int row = 0; row < CanvasRows; ++row)
        for (int col = 0; col < CanvasCols; ++col) {
            const TCharInfo cell = canvas.Cells.Rows[row].Cells[col];
            const std::uint8_t fore = cell.Attr & 15;
            auto back = static_cast<std::uint8_t>((cell.Attr >> 4) & 7);
            // Attribute 0x9E gives fore 14 and back 1; with bright backgrounds bit 7 adds 8,
            // making back 9, while in Blink mode it stays 1.
            if (bright && (cell.Attr & 128) != 0) back |= 8;
            const std::uint8_t* glyph = Cp437Font[cell.Ch];
            for (int y = 0; y < GlyphHeight; ++y)
                for (int x = 0; x < GlyphWidth; ++x)
                    picture.At(col * GlyphWidth + x, row * GlyphHeight + y) =
                        (glyph[y] & (0x80 >> x)) != 0 ? fore : back;
        }
    return picture;
}
