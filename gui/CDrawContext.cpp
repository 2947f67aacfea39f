/*
 * Copies or blends RGBA sources into the offscreen image. The three public drawing calls differ
 * only in the per-pixel function they hand to transfer, which places and clips for all of them.
 * They share the clip rectangle, which is kept inside the image, so the loops index the buffer
 * without checking each pixel.
 */
#include "CDrawContext.h"

CDrawContext::CDrawContext(long width, long height)
    : width(width), height(height), clip(0, 0, width, height), rgba(width * height * 4, 0) {
    for (long i = 0; i < width * height; ++i) rgba[i * 4 + 3] = 255;
}

// Cutting to bounds() keeps transfer's writes inside rgba; a rectangle wholly outside leaves an
// empty clip, and nothing is drawn.
void CDrawContext::setClipRect(const CRect& newClip) { clip = newClip.intersection(bounds()); }

template <typename Pixel>
void CDrawContext::transfer(const Source& source, const CRect& dest, const CPoint& sourceOffset,
                            Pixel pixel) {
    if (!source.rgba) return;
    // The part of the source that exists, placed at dest, then cut to the clip.
    const CRect sourceArea(dest.left - sourceOffset.x, dest.top - sourceOffset.y,
                           dest.left - sourceOffset.x + source.width,
                           dest.top - sourceOffset.y + source.height);
    // With dest spanning x 10 to 30, sourceOffset.x 5 and a source 12 wide, sourceArea spans 5 to
    // 17, so columns 10 to 16 are drawn, starting from source column 5.
    const CRect area = dest.intersection(sourceArea).intersection(clip);
    if (area.isEmpty()) return;
    for (long y = area.top; y < area.bottom; ++y) {
        const unsigned char* s =
            source.rgba + ((y - sourceArea.top) * source.width + (area.left - sourceArea.left)) * 4;
        unsigned char* d = &rgba[(y * width + area.left) * 4];
        for (long x = area.left; x < area.right; ++x, s += 4, d += 4) pixel(s, d);
    }
}

void CDrawContext::copyOpaque(const Source& source, const CRect& dest, const CPoint& sourceOffset) {
    transfer(source, dest, sourceOffset, [](const unsigned char* s, unsigned char* d) {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
        d[3] = 255;
    });
}

void CDrawContext::blend(const Source& source, const CRect& dest, const CPoint& sourceOffset) {
    transfer(source, dest, sourceOffset, [](const unsigned char* s, unsigned char* d) {
        // Source 200 over 100 at alpha 128 gives (25600 + 12700 + 127) / 255 = 150. Alpha 0 keeps
        // d exactly and 255 gives s exactly.
        const unsigned a = s[3];
        // Straight alpha over an opaque image, rounded to the nearest level.
        for (int c = 0; c < 3; ++c)
            d[c] = static_cast<unsigned char>((s[c] * a + d[c] * (255 - a) + 127) / 255);
    });
}

void CDrawContext::copyColourKeyed(const Source& source, const CRect& dest,
                                   const CPoint& sourceOffset) {
    transfer(source, dest, sourceOffset, [](const unsigned char* s, unsigned char* d) {
        if (s[0] == 255 && s[1] == 0 && s[2] == 255) return;
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
        d[3] = 255;
    });
}
