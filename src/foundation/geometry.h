// Points and rectangles in device units, and the two helpers that painting uses.
#pragma once

namespace ko {

struct TPoint {
    int x = 0;
    int y = 0;
    bool operator==(const TPoint&) const = default;
};

struct TRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const TRect&) const = default;
};

// The top-left point that centres a box of width x height in the rectangle.
inline TPoint centreIn(const TRect& rect, int width, int height) {
    return {rect.left + (rect.right - rect.left - width) / 2,
            rect.top + (rect.bottom - rect.top - height) / 2};
}

// The rectangle with each side moved one unit inward.
inline TRect insetByOne(const TRect& rect) {
    return {rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
}

}  // namespace ko
