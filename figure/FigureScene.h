// The curve-tracer figure as a Qt Charts scene: the four quadrants of a curve
// tracer around one origin (output Ic(Vce) per Ib upper right, transfer Ic(Ib)
// upper left, input Vbe(Ib) lower left, feedback Vbe(Vce) lower right), each
// pair of neighbours on one shared scale; numeric axes with SI units and a
// grid, a label per output curve at its end, the safe operating area, the
// temperature overlay and the spread bands, the title. Needs a QApplication.
#pragma once

#include <memory>

#include <QRectF>
#include <QSizeF>

#include "figure/FigureData.h"

class QGraphicsScene;

namespace qimtra {

// Where the quadrants' plot areas lie in the scene (for the tests and the
// writers; scene units are pixels of a PNG).
struct FigureFrames {
    QRectF output, transfer, input, feedback;
};

// What the figure is drawn for: pixels (a PNG, a window) or a vector file (SVG,
// PDF). The curves are the same; only how they are handed to the painter differs.
enum class FigureMedium { Pixels, Vector };

class FigureScene {
public:
    FigureScene(const FigureContent& content, QSizeF size, FigureMedium medium = FigureMedium::Pixels);
    ~FigureScene();
    FigureScene(const FigureScene&) = delete;
    FigureScene& operator=(const FigureScene&) = delete;

    QGraphicsScene& Scene() { return *scene_; }
    const FigureFrames& Frames() const { return frames_; }

private:
    std::unique_ptr<QGraphicsScene> scene_;
    FigureFrames frames_;
};

}  // namespace qimtra
