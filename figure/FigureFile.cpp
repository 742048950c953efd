/*
 * Draws a figure into memory as PNG, SVG or PDF and then hands the finished bytes to the output
 * file. Open checks the request, opens the target and keeps the format and size; Write depends on
 * these, so it must follow a successful Open. Write builds the scene, paints it through one shared
 * helper on the device the format calls for, and writes and commits only if that worked. Failures
 * come back as false, with the reason in `why` when the caller passed one.
 */
#include "figure/FigureFile.h"

#include <QBuffer>
#include <QGraphicsScene>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>

#include "figure/FigureScene.h"

namespace qimtra {

namespace {

// Only the letters A to Z of the path are folded, so `suffix` must be given in lower case. For
// "A.PNG" and ".png" the comparison starts at index 5 - 4 = 1.
bool EndsWith(std::u16string_view path, std::u16string_view suffix)
{
    if (path.size() < suffix.size())
        return false;
    for (size_t k = 0; k < suffix.size(); ++k) {
        char16_t c = path[path.size() - suffix.size() + k];
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != suffix[k])
            return false;
    }
    return true;
}

// Paints the figure on `device` (its size in device units); false when the
// painter could not start or finish (a writer that failed).
bool Paint(FigureScene& figure, QPaintDevice& device, QSizeF size)
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Source and target are the same rectangle, so one scene unit becomes one device unit.
    const QRectF all(QPointF(0, 0), size);
    figure.Scene().render(&painter, all, all);
    // The SVG and PDF devices complete their output when painting ends, so this must happen before
    // the buffer is closed and its bytes are used.
    return painter.end();
}

QString DocumentTitle(const FigureContent& content)
{
    return QStringLiteral("Curve tracer: ") + QString::fromStdU16String(content.partName);
}

}  // namespace

std::optional<FigureFormat> FigureFormatOf(std::u16string_view path)
{
    if (EndsWith(path, u".png"))
        return FigureFormat::Png;
    if (EndsWith(path, u".svg"))
        return FigureFormat::Svg;
    if (EndsWith(path, u".pdf"))
        return FigureFormat::Pdf;
    return std::nullopt;
}

bool FigureSizeAllowed(int width, int height)
{
    // The limits themselves are allowed: 640x480 passes, 639x480 does not.
    return width >= FigureMinWidth && height >= FigureMinHeight && width <= FigureMaxSide && height <= FigureMaxSide;
}

FigureOutput::FigureOutput() = default;
FigureOutput::~FigureOutput() = default;

bool FigureOutput::Open(const std::u16string& path, int width, int height, std::string* why)
{
    // Every refusal goes through here, so a file this object already held open is given up as
    // well.
    auto fail = [&](const std::string& reason) {
        if (why != nullptr)
            *why = reason;
        file_.Discard();
        return false;
    };
    const QString name = QString::fromStdU16String(path);
    // Format and size are checked before the file is opened, so a request refused for either never
    // reaches the target.
    const std::optional<FigureFormat> format = FigureFormatOf(path);
    if (!format)
        return fail("the file name " + name.toStdString() + " does not end in .png, .svg or .pdf");
    if (!FigureSizeAllowed(width, height))
        return fail("the size " + std::to_string(width) + "x" + std::to_string(height) + " is outside " +
                    std::to_string(FigureMinWidth) + "x" + std::to_string(FigureMinHeight) + " to " +
                    std::to_string(FigureMaxSide) + "x" + std::to_string(FigureMaxSide));
    if (!file_.Open(name.toStdString()))
        return fail(file_.Error());
    // Set only once the file is open; Write takes its format and size from here.
    format_ = *format;
    width_ = width;
    height_ = height;
    return true;
}

bool FigureOutput::Write(const FigureContent& content, std::string* why)
{
    if (file_.Stream() == nullptr) {
        if (why != nullptr)
            *why = "no file is open";
        return false;
    }
    // Drawn whole in memory first: a drawing that fails leaves the target untouched.
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    const QSizeF size(width_, height_);
    FigureScene figure(content, size, format_ == FigureFormat::Png ? FigureMedium::Pixels : FigureMedium::Vector);
    bool drawn = true;
    switch (format_) {
    case FigureFormat::Png: {
        // At the largest size the pixels take 10000 x 10000 x 4 bytes, 400 MB; when that cannot be
        // allocated the image is null.
        QImage image(width_, height_, QImage::Format_ARGB32_Premultiplied);
        if (image.isNull()) {
            drawn = false;
            break;
        }
        // A new QImage holds uninitialised pixels, so the background has to be filled before
        // painting.
        image.fill(Qt::white);
        drawn = Paint(figure, image, size) && image.save(&out, "PNG");
        break;
    }
    case FigureFormat::Svg: {
        QSvgGenerator svg;
        svg.setOutputDevice(&out);
        svg.setSize(QSize(width_, height_));
        // The view box equals the size, so scene coordinates go into the file unscaled.
        svg.setViewBox(QRect(0, 0, width_, height_));
        svg.setResolution(96);
        svg.setTitle(DocumentTitle(content));
        drawn = Paint(figure, svg, size);
        break;
    }
    case FigureFormat::Pdf: {
        QPdfWriter pdf(&out);
        // At 72 dots per inch a device unit is one point, so the scene's units match a page
        // measured in points. Portrait keeps width and height as given, and zero margins put the
        // origin in the page's corner.
        pdf.setResolution(72);
        pdf.setPageLayout(QPageLayout(QPageSize(QSizeF(width_, height_), QPageSize::Point), QPageLayout::Portrait,
                                      QMarginsF(0, 0, 0, 0)));
        pdf.setTitle(DocumentTitle(content));
        pdf.setCreator(QStringLiteral("QimTra"));
        drawn = Paint(figure, pdf, size);
        break;
    }
    }
    out.close();
    if (!drawn) {
        file_.Discard();
        if (why != nullptr)
            *why = "the figure could not be drawn (" + std::to_string(width_) + "x" + std::to_string(height_) + ")";
        return false;
    }
    // Commit runs only after all bytes were accepted; the reason for either failure comes from the
    // file.
    if (!file_.Write(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()))) || !file_.Commit()) {
        if (why != nullptr)
            *why = file_.Error();
        return false;
    }
    return true;
}

bool WriteFigure(const FigureContent& content, const std::u16string& path, int width, int height, std::string* why)
{
    FigureOutput output;
    return output.Open(path, width, height, why) && output.Write(content, why);
}

}  // namespace qimtra
