// Where the selector's controls go in a window of any size, and the size it
// opens at: the grid fills the window above the buttons, which stay centred
// below it (the export's extra button on a row of its own under them). Pixel
// arithmetic only, shared by the Qt and the Win32 window.
#pragma once

namespace qimtra {

struct Box {
    int x = 0, y = 0, width = 0, height = 0;
    int Right() const { return x + width - 1; }
};

// Room the design leaves: beside the grid, above it, between it and the
// buttons, and below them; the export's extra row of a button.
inline constexpr int SelectorSideMargin = 32, SelectorTopMargin = 8, SelectorButtonGap = 6,
                     SelectorBottomMargin = 10, SelectorButtonStep = 31;
// The list opens showing up to this many rows; more scroll.
inline constexpr int SelectorMostRowsShown = 20;

struct SelectorPlaces {
    Box grid, valider, quitter, ajouter;
};
// `valider` and `quitter` are the buttons as designed (their sizes and the gap
// between them are kept).
SelectorPlaces PlaceSelector(int width, int height, bool exporting, const Box& valider, const Box& quitter);

struct SelectorMeasures {
    int designedWidth, designedHeight;  // the window as designed
    int columnsWidth;                   // the columns side by side
    int frame;                          // both edges of the grid's frame
    int rows, rowHeight;
    int scrollBarWidth;
    int buttonHeight;
    bool exporting;
    int screenWidth, screenHeight;  // the screen's free room; 0 when unknown
};
// The size that shows every column's texts and up to SelectorMostRowsShown
// rows with the buttons of the mode, within 9/10 of the screen.
void FitSelector(const SelectorMeasures& m, int* width, int* height);

}  // namespace qimtra
