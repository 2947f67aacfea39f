// The offscreen image that the frame draws into and the platform window shows: RGBA, top row
// first, always opaque. Drawing is clipped to the clip rectangle and to the image.
#pragma once

#include <vector>

#include "CRect.h"

class CDrawContext {
public:
    CDrawContext(long width, long height);  // opaque black

    long getWidth() const { return width; }
    long getHeight() const { return height; }
    const unsigned char* getPixels() const { return rgba.data(); }
    const unsigned char* pixelAt(long x, long y) const { return &rgba[(y * width + x) * 4]; }

    // Where drawing may change pixels; the whole image unless set.
    void setClipRect(const CRect& clip);
    void resetClipRect() { clip = bounds(); }
    const CRect& getClipRect() const { return clip; }
    CRect bounds() const { return {0, 0, width, height}; }

    // An RGBA source image (straight alpha, top row first) of which the part starting at
    // sourceOffset goes to dest: copied as it is, or blended over what is there by its alpha.
    struct Source {
        const unsigned char* rgba;
        long width, height;
    };
    void copyOpaque(const Source& source, const CRect& dest, const CPoint& sourceOffset);
    void blend(const Source& source, const CRect& dest, const CPoint& sourceOffset);
    // As copyOpaque, but pixels of the key colour (magenta, 255 0 255) leave the image as it is.
    void copyColourKeyed(const Source& source, const CRect& dest, const CPoint& sourceOffset);

private:
    template <typename Pixel>
    void transfer(const Source& source, const CRect& dest, const CPoint& sourceOffset, Pixel pixel);

    long width;
    long height;
    CRect clip;
    std::vector<unsigned char> rgba;
};
