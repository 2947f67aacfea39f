/*
 * Decodes an image once into pixels the object owns, then lends them to the drawing context for
 * each draw. The resource type chosen at loading decides later whether drawing blends, copies or
 * leaves out the colour key. Holders share the object through remember and forget.
 */
#include "CBitmap.h"

#include "CDrawContext.h"

std::atomic<int> CBitmap::liveCount{0};

namespace {

Pixels decode(ResourceType type, const unsigned char* data, size_t size) {
    return type == ResourceType::Png ? decodePng(data, size) : decodeDib(data, size);
}

}  // namespace

CBitmap::CBitmap(long resourceId) {
    ++liveCount;
    ResourceBytes bytes = findResource(resourceId, ResourceType::Png);
    ResourceType type = ResourceType::Png;
    // If the second lookup finds nothing either, pixels stays empty and both draw methods return
    // early.
    if (bytes.empty()) {
        bytes = findResource(resourceId, ResourceType::Bitmap);
        type = ResourceType::Bitmap;
    }
    if (!bytes.empty()) pixels = decode(type, bytes.data, bytes.size);
    this->type = type;
}

CBitmap::CBitmap(ResourceType type, const unsigned char* data, size_t size)
    : pixels(decode(type, data, size)), type(type) {
    ++liveCount;
}

CBitmap::~CBitmap() { --liveCount; }

void CBitmap::draw(CDrawContext* context, const CRect& dest, const CPoint& srcOffset) const {
    if (!context || !isLoaded()) return;
    const CDrawContext::Source source{pixels.rgba.data(), pixels.width, pixels.height};
    if (isBlended())
        context->blend(source, dest, srcOffset);
    else
        context->copyOpaque(source, dest, srcOffset);
}

void CBitmap::drawTransparent(CDrawContext* context, const CRect& dest,
                              const CPoint& srcOffset) const {
    if (!context || !isLoaded()) return;
    const CDrawContext::Source source{pixels.rgba.data(), pixels.width, pixels.height};
    if (isBlended())
        context->blend(source, dest, srcOffset);
    else
        context->copyColourKeyed(source, dest, srcOffset);
}

void CBitmap::remember() { ++references; }

void CBitmap::forget() {
    // fetch_sub returns the count before the subtraction, so 1 marks the last holder, and just one
    // thread can see it. The object must therefore come from new, and the caller must not touch it
    // afterwards.
    if (references.fetch_sub(1) == 1) delete this;
}
