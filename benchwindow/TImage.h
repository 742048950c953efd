// An image control with a canvas: it shows a bitmap, draws pen lines on it the
// way the platform's canvas does (the end pixel is not drawn), and reports
// pointer moves in image pixels.
#pragma once

#include <string_view>

#include <QImage>
#include <QWidget>

namespace qimtra {

// Colours in the platform's blue-green-red order ($00BBGGRR).
QRgb BgrColour(uint32_t bgr);

// The pixels a pen line from `from` to `to` covers, the end point excluded.
void DrawPenLine(QImage& image, QPoint from, QPoint to, QRgb colour);

class TImage : public QWidget {
    Q_OBJECT

public:
    explicit TImage(QWidget* parent = nullptr);

    // Loads a bitmap resource of the library; false when it is missing.
    bool LoadPicture(std::string_view resource);

    // Canvas: MoveTo and LineTo with a solid pen of `colour`.
    void MoveTo(int x, int y);
    void LineTo(int x, int y, QRgb colour);
    // A line from `from` to `to` (end pixel excluded).
    void Line(QPoint from, QPoint to, QRgb colour);

    const QImage& Picture() const { return image_; }

signals:
    void MouseMove(Qt::KeyboardModifiers shift, int x, int y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QImage image_;
    QPoint pen_;
};

}  // namespace qimtra
