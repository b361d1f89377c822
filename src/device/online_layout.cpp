#include "device/online_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace verdimet {

namespace {

// The width a grid of cells aims at, and how far from it counts as near.
constexpr int kGridAim = 500;
constexpr int kGridSlack = 100;

bool nearAim(int width) {
    return std::abs(width - kGridAim) < kGridSlack;
}

int ceilDiv(int a, int b) {
    return (a + b - 1) / b;
}

}  // namespace

TSize cellSize(const std::vector<TSize>& controls) {
    TSize size;
    for (const TSize& c : controls) {
        size.width = std::max(size.width, c.width);
        size.height = std::max(size.height, c.height);
    }
    return size;
}

TCellLayout gridLayout(int count, int width, int height) {
    TCellLayout layout;
    int c = std::max(1, int(std::ceil(std::sqrt(double(count)))));
    // A grid that starts near the aim's width grows (from below) or shrinks (from above) by
    // whole columns as long as it stays near. Only one of the two applies: shrinking a grid
    // that has just grown past the aim would leave it narrower than it started.
    if (c * width < kGridAim && nearAim(c * width)) {
        while (c < count && nearAim((c + 1) * width))
            ++c;
    } else if (c * width > kGridAim && nearAim(c * width)) {
        while (c > 1 && nearAim((c - 1) * width))
            --c;
    }
    int r = std::max(1, ceilDiv(count, c));
    // No column more than the rows need.
    while (c > 1 && ceilDiv(count, c - 1) == r)
        --c;
    layout.columns = c;
    layout.rows = r;
    for (int k = 0; k < count; ++k)
        layout.cells.push_back({10 + (k % c) * (width + 10), 10 + (k / c) * (height + 5)});
    layout.box = scrollBoxLimits({c * width + 5 * c + 20, r * height + 5 * r + 20});
    return layout;
}

TCellLayout columnLayout(int count, int width, int height) {
    TCellLayout layout;
    layout.rows = std::max(1, count);
    for (int k = 0; k < count; ++k)
        layout.cells.push_back({(200 - width) / 2, 10 + k * (height + 5)});
    const int n = std::max(1, count);
    layout.box = scrollBoxLimits({width + 20, n * height + 5 * n + 15});
    return layout;
}

TSize scrollBoxLimits(TSize box) {
    return {std::clamp(box.width, 200, 700), std::clamp(box.height, 115, 450)};
}

TSize windowClientSize(TSize box) {
    return {box.width + 10, box.height + 30};
}

ko::TPoint dockedPosition(const ko::TRect& mainWindow, TSize window, TDockPosition dock) {
    const int top = dock == dockTop ? mainWindow.top + 20 : mainWindow.bottom - window.height;
    return {mainWindow.right - window.width, top};
}

TDockPosition dockAfterMove(TDockPosition dock, int windowMiddleY, int mainClientMiddleY) {
    if (dock == dockBottom && windowMiddleY < mainClientMiddleY) return dockTop;
    if (dock == dockTop && windowMiddleY > mainClientMiddleY) return dockBottom;
    return dock;
}

TValueControl valueControlKind(const SValue& value) {
    return value.maximum - value.minimum <= 20 ? TValueControl::spin : TValueControl::slider;
}

int sliderPosition(const SValue& item, int value) {
    return item.maximum + item.minimum - value;
}

int sliderTickInterval(const SValue& item) {
    return (item.maximum - item.minimum) / 10;
}

std::string valueRangeText(const SValue& item) {
    std::string text = std::to_string(item.minimum) + " - " + std::to_string(item.maximum);
    if (!item.unit.empty()) text += " [" + item.unit + "]";
    return text;
}

}  // namespace verdimet
