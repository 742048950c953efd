// Writing a curve-tracer figure to a file: PNG, SVG or PDF by the file's
// extension, at a size in pixels (points for PDF). The file appears whole or
// not at all: it goes through the platform's writer (platform/OutputFile.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "figure/FigureData.h"
#include "platform/OutputFile.h"

namespace qimtra {

enum class FigureFormat { Png, Svg, Pdf };

// Limits of a figure's size: below them the texts no longer fit, above them
// the image takes gigabytes.
inline constexpr int FigureMinWidth = 640;
inline constexpr int FigureMinHeight = 480;
inline constexpr int FigureMaxSide = 10000;

// The format of ".png", ".svg" or ".pdf" (any letter case) at the end of `path`.
std::optional<FigureFormat> FigureFormatOf(std::u16string_view path);

// Whether a width and height lie within the limits.
bool FigureSizeAllowed(int width, int height);

// A figure file being made: opened first, so that a path that cannot be
// written is known before anything is computed, and written once.
class FigureOutput {
public:
    FigureOutput();
    ~FigureOutput();  // a file opened and not written is removed
    FigureOutput(const FigureOutput&) = delete;
    FigureOutput& operator=(const FigureOutput&) = delete;

    // False with the reason when the size is outside the limits, the
    // extension is none of the three or the place cannot be written.
    bool Open(const std::u16string& path, int width, int height, std::string* why);
    // Draws `content` and puts the file in its place. False with the reason
    // (no file is left then).
    bool Write(const FigureContent& content, std::string* why);
    // Abandons the file: nothing is left, the target stays as it was.
    void Discard() { file_.Discard(); }

private:
    platform::OutputFile file_;
    FigureFormat format_ = FigureFormat::Png;
    int width_ = 0, height_ = 0;
};

// Open and Write in one.
bool WriteFigure(const FigureContent& content, const std::u16string& path, int width, int height, std::string* why);

}  // namespace qimtra
