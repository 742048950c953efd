// The parts a figure is drawn from, each in a file of its own; FigureScene
// calls them in this order, the later ones above the earlier.
#pragma once

#include "figure/FigureCanvas.h"
#include "figure/FigureLayout.h"

namespace qimtra::figure {

// The four quadrants' charts with their axes and grids, on the layout's
// shared scales (FigureAxes.cpp).
struct FigureQuadrants {
    Quadrant output, transfer, input, feedback;
};
FigureQuadrants MakeQuadrants(FigureCanvas& canvas, const FigureLayout& layout);

// The safe operating area's limits in the output quadrant (FigureSafeArea.cpp).
void DrawSafeArea(FigureCanvas& canvas, const FigureLayout& layout, Quadrant& output);

// The output curves, their spread bands and their labels (FigureOutputCurves.cpp).
void DrawOutputCurves(FigureCanvas& canvas, const FigureLayout& layout, Quadrant& output);

// The transfer and input curves at the typical Vce, and the feedback curves
// Vbe(Vce) (FigureCurves.cpp).
void DrawTransferAndInput(FigureCanvas& canvas, FigureQuadrants& quadrants);
void DrawFeedback(FigureCanvas& canvas, Quadrant& feedback);

// The title and the legend of temperatures and spread (FigureTitle.cpp).
void DrawTitle(FigureCanvas& canvas, const FigureLayout& layout);
void DrawLegend(FigureCanvas& canvas, const FigureLayout& layout);

// The axes' names and the quadrants' captions (FigureAxes.cpp).
void DrawAxisTitles(FigureCanvas& canvas, const FigureLayout& layout);

}  // namespace qimtra::figure
