// Where the parts of a figure go: the scales of the four axes and the places
// of the title, the legend, the quadrants and the column of curve labels,
// measured in the figure's fonts before anything is drawn.
#pragma once

#include "figure/FigureCanvas.h"
#include "figure/FigureScene.h"

namespace qimtra::figure {

struct FigureLayout {
    Scale vce, ic, ib, vbe;
    double titleTop = 0.0;
    double subtitleTop = 0.0;   // the legend's row
    double labelColumn = 0.0;   // width right of the plots for the output curves' labels
    FigureFrames frames;
};

FigureLayout LayOut(const FigureCanvas& canvas);

}  // namespace qimtra::figure
