// Reads back what a figure's SVG file draws: every text with its place, every
// stroked or filled outline with its points, in the figure's own coordinates
// (the groups' transforms applied).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace figuretest {

struct Pt {
    double x = 0.0;
    double y = 0.0;
};

// The figure's own colours: the plot frames, and the first series' curves and bands.
inline const std::string kFrameColour = "#606060";
inline const std::string kFirstColour = "#1f4ea8";

// A plot frame in the figure's coordinates (y grows downwards).
struct Rect {
    double left = 0, top = 0, right = 0, bottom = 0;
    double Width() const { return right - left; }
    double Height() const { return bottom - top; }
    bool Contains(Pt p, double slack = 0.0) const
    {
        return p.x >= left - slack && p.x <= right + slack && p.y >= top - slack && p.y <= bottom + slack;
    }
};

struct SvgText {
    std::string text;
    double x = 0.0;         // start of the baseline
    double baseline = 0.0;
    double size = 0.0;      // font size, pixels
    std::string fill;       // "#rrggbb"
    int group = 0;          // texts of one group were drawn as one item
    // The middle of the text's line box (DejaVu's ascent and descent).
    double CentreY() const { return baseline - 0.346 * size; }
};

struct SvgShape {
    std::string stroke = "none";  // "#rrggbb" or "none"
    std::string fill = "none";
    double strokeWidth = 1.0;
    double strokeOpacity = 1.0;
    double fillOpacity = 1.0;
    bool dashed = false;
    std::vector<std::vector<Pt>> outlines;  // one per subpath, polyline or rectangle
};

struct SvgFigure {
    double width = 0.0, height = 0.0;  // the view box
    std::vector<SvgText> texts;
    std::vector<SvgShape> shapes;

    // The texts of each drawn item joined in the order of their x (a line of
    // several scripts or fonts is written as one text per run). Right-to-left
    // runs come out in their visual order.
    std::vector<SvgText> Items() const;

    // Items that are exactly `text`.
    std::vector<SvgText> TextsEqual(const std::string& text) const;
    // Items that begin with `prefix`.
    std::vector<SvgText> TextsStarting(const std::string& prefix) const;
    // Shapes stroked in `colour` (and, if given, of that stroke width).
    std::vector<SvgShape> Stroked(const std::string& colour, std::optional<double> width = std::nullopt) const;
    std::vector<SvgShape> Filled(const std::string& colour) const;
};

// Parses `path`; fails the calling test (and returns an empty figure) when it
// cannot be read.
SvgFigure ReadSvg(const std::string& path);

// The four plot frames (closed outlines of five points in the frame colour) in
// reading order: transfer, output, input, feedback. Fails the calling test
// unless there are four.
std::vector<Rect> Frames(const SvgFigure& figure);

// The area a closed outline encloses.
double PolygonArea(const std::vector<Pt>& outline);

// Every point of every outline of `shapes`.
std::vector<Pt> Vertices(const std::vector<SvgShape>& shapes);

// The distance from `p` to the nearest segment of the outlines of `shapes`.
double DistanceToStrokes(const std::vector<SvgShape>& shapes, Pt p);

}  // namespace figuretest
