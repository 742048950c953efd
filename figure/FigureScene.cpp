#include "figure/FigureScene.h"

#include <QCoreApplication>
#include <QGraphicsScene>

#include "figure/FigureParts.h"

namespace qimtra {

FigureScene::FigureScene(const FigureContent& content, QSizeF size, FigureMedium medium)
    : scene_(std::make_unique<QGraphicsScene>())
{
    scene_->setSceneRect(QRectF(QPointF(0, 0), size));
    scene_->setBackgroundBrush(Qt::white);
    figure::FigureCanvas canvas(content, *scene_, size, medium == FigureMedium::Vector);
    const figure::FigureLayout layout = figure::LayOut(canvas);
    // The quadrants point at the layout's scales, which stay in place until
    // everything is drawn.
    figure::FigureQuadrants quadrants = figure::MakeQuadrants(canvas, layout);
    figure::DrawSafeArea(canvas, layout, quadrants.output);
    figure::DrawOutputCurves(canvas, layout, quadrants.output);
    figure::DrawTransferAndInput(canvas, quadrants);
    figure::DrawFeedback(canvas, quadrants.feedback);
    figure::DrawTitle(canvas, layout);
    figure::DrawLegend(canvas, layout);
    figure::DrawAxisTitles(canvas, layout);
    frames_ = layout.frames;
    // The charts lay out their axes and series on posted layout requests.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// Defined here, where QGraphicsScene is a complete type, as deleting it through the unique_ptr
// requires. The charts and the other items go with the scene.
FigureScene::~FigureScene() = default;

}  // namespace qimtra
