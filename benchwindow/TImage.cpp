/*
 * Shows a BenchPicture at its own size and redraws it after changes. Lines go straight into the
 * picture's pixels; Changed() marks the Qt copy as stale and schedules a repaint, and Picture()
 * rebuilds the copy only when it is next asked for. Code that draws through Canvas() has to call
 * Changed() itself.
 */
#include "benchwindow/TImage.h"

#include <QMouseEvent>
#include <QPainter>

namespace qimtra {

QRgb BgrColour(uint32_t bgr) { return PixelOfPen(bgr); }

TImage::TImage(QWidget* parent) : QWidget(parent)
{
    // Without tracking, moves would be reported only while a mouse button is held.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool TImage::LoadPicture(std::string_view resource)
{
    if (!picture_.Load(resource))
        return false;
    Changed();
    return true;
}

void TImage::MoveTo(int x, int y) { picture_.MoveTo(x, y); }

void TImage::LineTo(int x, int y, QRgb colour)
{
    // The alpha byte is forced to opaque: 0x00B00000 is drawn as 0xFFB00000.
    picture_.LineToPixel(x, y, colour | 0xFF000000u);
    Changed();
}

void TImage::Line(QPoint from, QPoint to, QRgb colour)
{
    picture_.LineOfPixel(from.x(), from.y(), to.x(), to.y(), colour | 0xFF000000u);
    Changed();
}

void TImage::Changed()
{
    stale_ = true;
    update();
}

const QImage& TImage::Picture() const
{
    if (stale_) {
        // The pixels are 0xFFRRGGBB, as RGB32 keeps them; the copy owns its own.
        const platform::BitmapImage& pixels = picture_.Pixels();
        image_ = QImage(reinterpret_cast<const uchar*>(pixels.pixels.data()), pixels.width, pixels.height,
                        static_cast<qsizetype>(pixels.width) * 4, QImage::Format_RGB32)
                     .copy();
        stale_ = false;
    }
    return image_;
}

void TImage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The widget is declared opaque, so Qt clears nothing beforehand and the area beyond the
    // picture must be filled here.
    painter.fillRect(rect(), Qt::white);
    painter.drawImage(0, 0, Picture());
}

void TImage::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    emit MouseMove(event->modifiers(), p.x(), p.y());
    QWidget::mouseMoveEvent(event);
}

}  // namespace qimtra
