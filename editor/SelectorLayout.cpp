/*
 * Computes pixel boxes and sizes only. FitSelector picks the opening size and PlaceSelector
 * divides a given size among grid and buttons. Both add up the same margins, so they must change
 * together: with 25-pixel buttons, a 300-pixel grid for an export gives a height of 380, and
 * PlaceSelector turns 380 back into a grid of 300.
 */
#include "editor/SelectorLayout.h"

#include <algorithm>

namespace qimtra {

SelectorPlaces PlaceSelector(int width, int height, bool exporting, const Box& valider, const Box& quitter)
{
    SelectorPlaces places;
    const int buttonHeight = valider.height;
    const int newRow = height - SelectorBottomMargin - buttonHeight;
    const int row = exporting ? newRow - SelectorButtonStep : newRow;
    places.grid = {SelectorSideMargin, SelectorTopMargin, std::max(width - 2 * SelectorSideMargin, 1),
                   std::max(row - SelectorButtonGap - SelectorTopMargin, 1)};
    const int centre = width / 2;
    // The designed gap is split about the centre, an odd pixel going right: with valider 75 wide,
    // a gap of 25 and a width of 400, valider covers 113 to 187 and quitter starts at 213.
    const int gap = quitter.x - valider.Right() - 1;
    places.valider = {centre - gap / 2 - valider.width, row, valider.width, buttonHeight};
    places.quitter = {centre + (gap + 1) / 2, row, quitter.width, quitter.height};
    places.ajouter = {places.valider.x, newRow, places.quitter.Right() - places.valider.x + 1, buttonHeight};
    return places;
}

void FitSelector(const SelectorMeasures& m, int* width, int* height)
{
    const int rows = std::min(m.rows, SelectorMostRowsShown);
    const int designedGrid =
        m.designedHeight - SelectorTopMargin - SelectorButtonGap - m.buttonHeight - SelectorBottomMargin;
    const int gridHeight = std::max(designedGrid, rows * m.rowHeight + m.frame);
    const bool scrolls = m.rows > SelectorMostRowsShown;
    const int gridWidth = m.columnsWidth + m.frame + (scrolls ? m.scrollBarWidth : 0);
    const int buttons = m.buttonHeight + (m.exporting ? SelectorButtonStep : 0);
    *width = std::max(m.designedWidth, 2 * SelectorSideMargin + gridWidth);
    *height = SelectorTopMargin + gridHeight + SelectorButtonGap + buttons + SelectorBottomMargin;
    // The cap comes last, so it overrides even the designed size. An unknown screen (0) must skip
    // it, or the size would become 0.
    if (m.screenWidth > 0 && m.screenHeight > 0) {
        *width = std::min(*width, m.screenWidth * 9 / 10);
        *height = std::min(*height, m.screenHeight * 9 / 10);
    }
}

}  // namespace qimtra
