// Writes cairo images as the files the plug-in carries, byte for byte the same on every run.
#pragma once

#include <cairo.h>

#include <string>

// A standard 24-bit Windows bitmap: BITMAPFILEHEADER, BITMAPINFOHEADER, bottom-up rows padded to
// four bytes. The image must be opaque.
void writeBmp(const std::string& path, cairo_surface_t* image);

// PNG with straight alpha (RGBA) or, for an opaque image, RGB; fixed compression, no time stamp.
void writePng(const std::string& path, cairo_surface_t* image, bool withAlpha);
