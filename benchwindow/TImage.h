// An image control with a canvas: it shows one of the bench's pictures
// (testbench/BenchPicture.h, which draws its pen lines) and reports pointer
// moves in image pixels.
#pragma once

#include <string_view>

#include <QImage>
#include <QWidget>

#include "testbench/BenchPicture.h"

namespace qimtra {

// Colours in the platform's blue-green-red order ($00BBGGRR).
QRgb BgrColour(uint32_t bgr);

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

    // The pixels shown; the window draws on them and then calls Changed.
    BenchPicture& Canvas() { return picture_; }
    void Changed();

    // A copy of the picture as a Qt image, made again after a change.
    const QImage& Picture() const;

signals:
    void MouseMove(Qt::KeyboardModifiers shift, int x, int y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    BenchPicture picture_;
    mutable QImage image_;
    mutable bool stale_ = true;
};

}  // namespace qimtra
