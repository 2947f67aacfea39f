// An image of the kit, loaded once and shared by reference count between the editor, the frame
// and the controls that draw it.
#pragma once

#include <atomic>
#include <cstddef>

#include "CRect.h"
#include "ImageDecoder.h"
#include "Resources.h"

class CDrawContext;

class CBitmap {
public:
    // Loads the module's image with this id, as Windows does: a resource of the custom type "PNG"
    // first (decoded with its alpha), else the standard bitmap resource (opaque).
    explicit CBitmap(long resourceId);
    // Decodes an image of the given kind from bytes laid out as the resource of that type.
    CBitmap(ResourceType type, const unsigned char* data, size_t size);

    CBitmap(const CBitmap&) = delete;
    CBitmap& operator=(const CBitmap&) = delete;

    // The creator holds the first reference; each further holder adds one and drops it when done.
    // The last forget deletes the image.
    void remember();
    void forget();

    // A missing or unreadable image is 0 x 0 and draws nothing.
    long getWidth() const { return pixels.width; }
    long getHeight() const { return pixels.height; }
    bool isLoaded() const { return !pixels.rgba.empty(); }

    // getHeight() rows of getWidth() pixels, top row first, RGBA with straight alpha; null when
    // not loaded.
    const unsigned char* getPixels() const { return isLoaded() ? pixels.rgba.data() : nullptr; }

    // PNG images carry alpha and are blended over what lies beneath; standard bitmaps are copied
    // opaque.
    bool isBlended() const { return type == ResourceType::Png; }

    // Draws the part of the image that starts at srcOffset into dest (clipped by the context).
    void draw(CDrawContext* context, const CRect& dest, const CPoint& srcOffset) const;
    // The same, with the colour key (magenta) of a standard bitmap left out; PNG images blend by
    // their alpha either way.
    void drawTransparent(CDrawContext* context, const CRect& dest, const CPoint& srcOffset) const;

    // Images alive in the process, so that tests can prove none is leaked.
    static int getLiveCount() { return liveCount.load(); }

private:
    ~CBitmap();  // only through forget

    Pixels pixels;
    ResourceType type = ResourceType::Bitmap;
    std::atomic<int> references{1};

    static std::atomic<int> liveCount;
};
