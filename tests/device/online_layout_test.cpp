// How the on-line control window arranges its cells, sizes and docks itself, and which control
// sets a value.
#include <gtest/gtest.h>

#include "device/online_layout.h"

using namespace verdimet;

namespace {

// Prints the cells as (x,y) pairs run together, so that a whole arrangement compares in one
// expectation.
std::string text(const std::vector<ko::TPoint>& cells) {
    std::string s;
    for (const ko::TPoint& p : cells)
        s += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
    return s;
}

}  // namespace

// Each case gives the cell count and size, the columns and rows expected and the box around them;
// its why text names the rule it turns on, such as a row width near 500 or the caps of 450 high
// and 700 wide. Every cell gets a position, and zero cells still give one column, one row and the
// smallest box.
TEST(OnlineLayout, AGridComesNearFiveHundredWideWithNoColumnTheRowsDoNotNeed) {
    struct Case {
        int count, width, height;
        int columns, rows;
        TSize box;
        const char* why;
    };
    for (const Case& c : {
             Case{5, 120, 55, 3, 2, {395, 140}, "360 is not near 500; two columns need 3 rows"},
             Case{1, 550, 55, 1, 1, {575, 115}, "one cell keeps one column; the box is 115 high"},
             Case{0, 0, 0, 1, 1, {200, 115}, "an empty tab has the smallest box"},
             Case{4, 90, 145, 2, 2, {210, 320}, "four values"},
             Case{6, 100, 55, 3, 2, {335, 140}, "two columns would need three rows"},
             Case{16, 120, 55, 4, 4, {520, 260}, "480 is near; 600 is not"},
             Case{100, 45, 20, 13, 8, {670, 220}, "450 grows to 585, the last width near 500"},
             Case{20, 110, 55, 4, 5, {480, 320}, "550 shrinks to 440, the last width near 500"},
             Case{3, 300, 145, 2, 2, {630, 320}, "600 is not near 500; two columns keep 2 rows"},
             Case{12, 120, 145, 4, 3, {520, 450}, "the box is at most 450 high"},
             Case{9, 400, 55, 3, 3, {700, 200}, "and at most 700 wide"},
         }) {
        SCOPED_TRACE(c.why);
        const TCellLayout grid = gridLayout(c.count, c.width, c.height);
        EXPECT_EQ(grid.columns, c.columns);
        EXPECT_EQ(grid.rows, c.rows);
        EXPECT_EQ(grid.box, c.box) << grid.box.width << " x " << grid.box.height;
        EXPECT_EQ(grid.cells.size(), size_t(c.count));
    }
    // Cells run along the rows, 10 apart across and 5 apart down.
    EXPECT_EQ(text(gridLayout(5, 120, 55).cells), "(10,10)(140,10)(270,10)(10,70)(140,70)");
}

// A column places each cell at (200 - width) / 2, cut toward zero: 75 wide gives 62 and 121 wide
// gives 39; cells step down by their height plus 5, here 30. The box is 200 wide and 115 to 450
// high, so twenty cells stop at 450.
TEST(OnlineLayout, AColumnCentresItsCellsIn200) {
    const TCellLayout column = columnLayout(3, 75, 25);
    EXPECT_EQ(text(column.cells), "(62,10)(62,40)(62,70)");
    EXPECT_EQ(column.box, (TSize{200, 115}));
    EXPECT_EQ(columnLayout(20, 121, 25).cells[0].x, 39);  // rounded toward zero
    EXPECT_EQ(columnLayout(20, 75, 25).box, (TSize{200, 450}));
    EXPECT_EQ(columnLayout(0, 0, 0).box, (TSize{200, 115}));
}

TEST(OnlineLayout, CellsAreAsLargeAsTheLargestControlEachWay) {
    // Width and height are separate maxima, so a cell can be larger than any one control: 185
    // comes from one control and 150 from another.
    EXPECT_EQ(cellSize({{90, 145}, {185, 60}, {40, 150}}), (TSize{185, 150}));
    EXPECT_EQ(cellSize({}), (TSize{0, 0}));
    // The client area is the box plus 10 across and 30 down.
    EXPECT_EQ(windowClientSize({395, 140}), (TSize{405, 170}));
}

TEST(OnlineLayout, TheWindowDocksAtTheMainWindowsRightEdgeBottomOrTop) {
    const ko::TRect main{100, 50, 900, 650};
    // The window's right edge meets the main window's right edge, 900 - 405 = 495; docked at the
    // bottom, its lower edge meets the main window's lower edge, 650 - 170 = 480.
    EXPECT_EQ(dockedPosition(main, {405, 170}, dockBottom), (ko::TPoint{495, 480}));
    EXPECT_EQ(dockedPosition(main, {405, 170}, dockTop), (ko::TPoint{495, 70}));

    struct Case {
        TDockPosition from;
        int middle;
        TDockPosition to;
    };
    // A window whose middle ends above 350 docks at the top, and one below 350 docks at the
    // bottom; exactly at 350 it keeps the dock it had.
    for (const Case& c : {Case{dockBottom, 300, dockTop}, Case{dockBottom, 400, dockBottom},
                          Case{dockBottom, 350, dockBottom}, Case{dockTop, 400, dockBottom},
                          Case{dockTop, 300, dockTop}, Case{dockTop, 350, dockTop}}) {
        SCOPED_TRACE(std::to_string(c.from) + " at " + std::to_string(c.middle));
        EXPECT_EQ(dockAfterMove(c.from, c.middle, 350), c.to);
    }
}

TEST(OnlineLayout, TwentyStepsOrFewerSpinLargerRangesSlideUpsideDown) {
    struct Case {
        int minimum, maximum;
        TValueControl control;
    };
    // Twenty steps or fewer get a spin box: 0..20 spins and 0..21 slides, and the single setting
    // 5..5 also spins.
    for (const Case& c : {Case{0, 20, TValueControl::spin}, Case{0, 21, TValueControl::slider},
                          Case{1, 8, TValueControl::spin}, Case{200, 2000, TValueControl::slider},
                          Case{5, 5, TValueControl::spin}}) {
        SCOPED_TRACE(std::to_string(c.minimum) + " - " + std::to_string(c.maximum));
        EXPECT_EQ(valueControlKind(SValue{0, "AL", "", "", c.minimum, c.maximum}), c.control);
    }
    const SValue pulse{800, "PL", "Pulse length", "ms", 200, 2000};
    // The top of the slider (its smallest position) is the maximum, and back.
    EXPECT_EQ(sliderPosition(pulse, 2000), 200);
    EXPECT_EQ(sliderPosition(pulse, sliderPosition(pulse, 2000)), 2000);
    // The position is minimum + maximum - value, 200 + 2000 - 800 = 1400; the same mapping applied
    // twice gives the value back.
    EXPECT_EQ(sliderPosition(pulse, 800), 1400);
    // 180 is a tenth of the range from 200 to 2000.
    EXPECT_EQ(sliderTickInterval(pulse), 180);
    EXPECT_EQ(valueRangeText(pulse), "200 - 2000 [ms]");
    // The unit appears in brackets only when the value has one.
    EXPECT_EQ(valueRangeText(SValue{0, "AL", "", "", 0, 100}), "0 - 100");
}
