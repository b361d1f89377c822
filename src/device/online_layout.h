// The rules by which the on-line control window arranges its controls and itself, as plain
// functions of sizes, so that the window only places widgets where these say:
//
//     const TCellLayout grid = gridLayout(5, 120, 55);   // three columns, two rows
//     for (int k = 0; k < 5; ++k) move(widget[k], grid.cells[k]);
//     scrollBox.resize(grid.box);  window.resizeClient(windowClientSize(grid.box));
//
// Sizes and positions are in pixels; y grows downwards.
#pragma once

#include <string>
#include <vector>

#include "device/online_frames.h"
#include "foundation/geometry.h"

namespace verdimet {

struct TSize {
    int width = 0;
    int height = 0;
    bool operator==(const TSize&) const = default;
};

// Equal cells placed in a tab's scroll box.
struct TCellLayout {
    int columns = 1;
    int rows = 1;
    std::vector<ko::TPoint> cells;  // the top-left corner of each cell, in order
    TSize box;                      // the scroll box, within its limits
};

// The size of a tab's cells: the widest width and the highest height among its controls.
TSize cellSize(const std::vector<TSize>& controls);

// Cells of width x height in rows of a grid whose width comes near 500 (switches, values,
// the clock).
TCellLayout gridLayout(int count, int width, int height);
// Cells one below the other, centred in a column 200 wide (protocol buttons).
TCellLayout columnLayout(int count, int width, int height);
// The scroll box kept between 200 and 700 wide and 115 and 450 high.
TSize scrollBoxLimits(TSize box);
// The window's client area around the active tab's scroll box.
TSize windowClientSize(TSize box);

// Where the window docks on the main window: along its bottom (1, where it starts) or near its
// top (2), its right edge on the main window's right edge.
enum TDockPosition { dockBottom = 1, dockTop = 2 };
ko::TPoint dockedPosition(const ko::TRect& mainWindow, TSize window, TDockPosition dock);
// After the user moved the window: docks at the top once its middle is above the middle of
// the main window's client area, at the bottom once below; otherwise stays.
TDockPosition dockAfterMove(TDockPosition dock, int windowMiddleY, int mainClientMiddleY);

// A value item is set with a spin control over a range of at most 20 steps, otherwise with a
// vertical slider whose position runs the other way, so that larger values sit higher.
enum class TValueControl { spin, slider };
TValueControl valueControlKind(const SValue& value);
// The slider's position for a value, and the value for a position (the same rule both ways).
int sliderPosition(const SValue& item, int value);
// A tick every tenth of the range.
int sliderTickInterval(const SValue& item);
// "minimum - maximum", and " [unit]" when the unit is not empty.
std::string valueRangeText(const SValue& item);

}  // namespace verdimet
