#include "benchwindow/TImage.h"

#include <cstdlib>

#include <QMouseEvent>
#include <QPainter>

#include "plugin/Resources.h"

namespace qimtra {

QRgb BgrColour(uint32_t bgr)
{
    return qRgb(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                static_cast<int>((bgr >> 16) & 0xFF));
}

void DrawPenLine(QImage& image, QPoint from, QPoint to, QRgb colour)
{
    // Bresenham from `from`, stopping before `to`, as the platform's pen lines do.
    int x = from.x(), y = from.y();
    const int dx = std::abs(to.x() - x), dy = -std::abs(to.y() - y);
    const int sx = x < to.x() ? 1 : -1, sy = y < to.y() ? 1 : -1;
    int error = dx + dy;
    while (x != to.x() || y != to.y()) {
        if (image.valid(x, y))
            image.setPixel(x, y, colour);
        const int e2 = 2 * error;
        if (e2 >= dy) {
            error += dy;
            x += sx;
        }
        if (e2 <= dx) {
            error += dx;
            y += sy;
        }
    }
}

TImage::TImage(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool TImage::LoadPicture(std::string_view resource)
{
    BitmapHandle bitmap = LoadBitmapResource(resource);
    platform::BitmapImage picture;
    const bool read = platform::ReadBitmap(bitmap, &picture);
    platform::DeleteBitmap(bitmap);
    if (!read)
        return false;
    QImage loaded(picture.width, picture.height, QImage::Format_RGB32);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            loaded.setPixel(x, y, picture.pixels[static_cast<size_t>(y) * picture.width + x]);
    image_ = std::move(loaded);
    update();
    return true;
}

void TImage::MoveTo(int x, int y) { pen_ = QPoint(x, y); }

void TImage::LineTo(int x, int y, QRgb colour)
{
    Line(pen_, QPoint(x, y), colour);
    pen_ = QPoint(x, y);
}

void TImage::Line(QPoint from, QPoint to, QRgb colour)
{
    DrawPenLine(image_, from, to, colour);
    update();
}

void TImage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.drawImage(0, 0, image_);
}

void TImage::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    emit MouseMove(event->modifiers(), p.x(), p.y());
    QWidget::mouseMoveEvent(event);
}

}  // namespace qimtra
