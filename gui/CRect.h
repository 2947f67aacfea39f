// Points and rectangles in window pixels, x to the right and y down.
#pragma once

#include <algorithm>

struct CPoint {
    long x = 0;
    long y = 0;

    CPoint() = default;
    CPoint(long x, long y) : x(x), y(y) {}
};

// Left and top lie inside the rectangle, right and bottom just outside it.
struct CRect {
    long left = 0;
    long top = 0;
    long right = 0;
    long bottom = 0;

    CRect() = default;
    CRect(long left, long top, long right, long bottom)
        : left(left), top(top), right(right), bottom(bottom) {}

    long width() const { return right - left; }
    long height() const { return bottom - top; }
    bool isEmpty() const { return right <= left || bottom <= top; }
    bool pointInside(const CPoint& p) const {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }
    // The part that lies in both; empty (isEmpty) when they do not meet.
    CRect intersection(const CRect& o) const {
        return {std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
                std::min(bottom, o.bottom)};
    }
    bool intersects(const CRect& o) const { return !intersection(o).isEmpty(); }
    bool operator==(const CRect& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};
