/*
 * Turns an SVG file into flat lists of texts and outlines in figure coordinates and answers
 * geometric questions about them. ReadSvg loads the document and hands its svg element to Walk,
 * which goes down the tree and gives each child a Style that Inherit derives from its parent's.
 * Transforms are multiplied on the way down, so positions are final when stored. The queries and
 * free functions then work on those lists alone. Polygons, rectangles and paths closed with Z
 * repeat their first point at the end, which Frames and PolygonArea rely on.
 */
#include "tests/figure/SvgReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <tuple>

#include <pugixml.hpp>

#include "tests/support/LocaleText.h"

namespace figuretest {

namespace {

// An affine transform a b c d e f as in SVG's matrix().
using Matrix = std::array<double, 6>;
constexpr Matrix kIdentity{1, 0, 0, 1, 0, 0};

// The product applies n first and then m, so the parent's matrix belongs on the left. With m
// moving x by 10 and n doubling it, x = 3 becomes 16.
Matrix Multiply(const Matrix& m, const Matrix& n)
{
    return {m[0] * n[0] + m[2] * n[1],        m[1] * n[0] + m[3] * n[1],        m[0] * n[2] + m[2] * n[3],
            m[1] * n[2] + m[3] * n[3],        m[0] * n[4] + m[2] * n[5] + m[4], m[1] * n[4] + m[3] * n[5] + m[5]};
}

Pt Apply(const Matrix& m, Pt p) { return {m[0] * p.x + m[2] * p.y + m[4], m[1] * p.x + m[3] * p.y + m[5]}; }

// An attribute's number in the C form (pugixml's as_double follows the locale).
double AsDouble(const pugi::xml_attribute& attribute)
{
    // A missing attribute has an empty value in pugixml, so it reads as 0 just like text that is
    // not a number.
    double value = 0;
    return qimtest::ReadCNumber(attribute.value(), &value) != 0 ? value : 0.0;
}

// Collects the numbers in a text and skips, one character at a time, whatever does not start one.
// Commas, spaces and brackets therefore need no handling by the callers.
std::vector<double> Numbers(const std::string& text)
{
    std::vector<double> out;
    std::string_view rest = text;
    while (!rest.empty()) {
        double v = 0;
        const size_t taken = qimtest::ReadCNumber(rest, &v);
        if (taken == 0) {
            rest.remove_prefix(1);
            continue;
        }
        out.push_back(v);
        rest.remove_prefix(taken);
    }
    return out;
}

// Understands matrix with six numbers and translate, where a missing second number means no
// vertical move. Any other text yields the identity.
Matrix ParseTransform(const std::string& text)
{
    Matrix m = kIdentity;
    const std::vector<double> v = Numbers(text.substr(text.find('(') == std::string::npos ? 0 : text.find('(')));
    if (text.rfind("matrix", 0) == 0 && v.size() == 6)
        m = {v[0], v[1], v[2], v[3], v[4], v[5]};
    else if (text.rfind("translate", 0) == 0 && !v.empty())
        m = {1, 0, 0, 1, v[0], v.size() > 1 ? v[1] : 0.0};
    return m;
}

// Outlines of a path's d: M, L, C, Z with absolute coordinates, as Qt writes them.
std::vector<std::vector<Pt>> PathOutlines(const std::string& d)
{
    std::vector<std::vector<Pt>> outlines;
    size_t k = 0;
    char command = 'M';
    // Skips separators, reads one number and moves k past it. It returns false, with no number
    // consumed, when none starts there.
    auto number = [&](double* v) {
        while (k < d.size() && (d[k] == ' ' || d[k] == ','))
            ++k;
        const size_t taken = qimtest::ReadCNumber(std::string_view(d).substr(k), v);
        k += taken;
        return taken != 0;
    };
    while (k < d.size()) {
        const char c = d[k];
        if (std::isalpha(static_cast<unsigned char>(c))) {
            // The command stays in force until the next letter, so further coordinate pairs after
            // one L or C need no letter of their own.
            command = c;
            ++k;
            if (c == 'Z' || c == 'z') {
                // Closing repeats the start point, so a path with four corners and a Z has five
                // points, the form Frames looks for.
                if (!outlines.empty() && !outlines.back().empty())
                    outlines.back().push_back(outlines.back().front());
                continue;
            }
            if (c == 'M')
                outlines.emplace_back();
            continue;
        }
        if (c == ' ' || c == ',') {
            ++k;
            continue;
        }
        // A C segment has three pairs, and p is overwritten by each, so only the end point is
        // kept: "M0,0 C1,0 2,1 3,3" gives (0,0) and (3,3).
        const int pairs = command == 'C' ? 3 : 1;
        Pt p;
        bool ok = true;
        for (int n = 0; n < pairs && ok; ++n)
            ok = number(&p.x) && number(&p.y);
        // Stops at text that is not a number, since k would not advance any more. The outlines
        // read so far are kept.
        if (!ok)
            break;
        if (outlines.empty())
            outlines.emplace_back();
        outlines.back().push_back(p);
    }
    return outlines;
}

struct Style {
    std::string stroke = "none", fill = "black";
    double strokeWidth = 1.0, strokeOpacity = 1.0, fillOpacity = 1.0;
    bool dashed = false;
    double fontSize = 12.0;
    Matrix transform = kIdentity;

    // Starts from a copy of the parent's values and overrides those the node states. The parent
    // stays unchanged, so siblings do not affect each other.
    Style Inherit(const pugi::xml_node& node) const
    {
        Style s = *this;
        if (auto a = node.attribute("stroke"))
            s.stroke = a.value();
        if (auto a = node.attribute("fill"))
            s.fill = a.value();
        if (auto a = node.attribute("stroke-width"))
            s.strokeWidth = AsDouble(a);
        if (auto a = node.attribute("stroke-opacity"))
            s.strokeOpacity = AsDouble(a);
        if (auto a = node.attribute("fill-opacity"))
            s.fillOpacity = AsDouble(a);
        if (auto a = node.attribute("stroke-dasharray")) {
            // Dashed when the pattern has a gap: "1.75,0" is a solid line.
            const std::vector<double> pattern = Numbers(a.value());
            // Cleared first, so that a child with "none" or a solid pattern does not keep its
            // parent's dashes. Entries at odd positions are the gaps.
            s.dashed = false;
            for (size_t k = 1; k < pattern.size(); k += 2)
                s.dashed = s.dashed || pattern[k] > 0;
        }
        if (auto a = node.attribute("font-size"))
            s.fontSize = AsDouble(a);
        if (auto a = node.attribute("transform"))
            s.transform = Multiply(transform, ParseTransform(a.value()));
        return s;
    }
};

void Walk(const pugi::xml_node& node, const Style& parent, SvgFigure& figure, int& groups)
{
    // Each call takes a new number from the shared counter and keeps its own copy, because nested
    // calls advance the counter. Texts directly under one element thus share a group, which Items
    // uses to join them.
    const int group = ++groups;
    for (pugi::xml_node child : node.children()) {
        if (child.type() != pugi::node_element)
            continue;
        const std::string name = child.name();
        const Style style = parent.Inherit(child);
        // Stores one shape with the child's style after moving every point into figure
        // coordinates. The stroke width is kept as written, not scaled by the transform.
        auto shape = [&](std::vector<std::vector<Pt>> outlines) {
            SvgShape s;
            s.stroke = style.stroke;
            s.fill = style.fill;
            s.strokeWidth = style.strokeWidth;
            s.strokeOpacity = style.strokeOpacity;
            s.fillOpacity = style.fillOpacity;
            s.dashed = style.dashed;
            for (auto& outline : outlines)
                for (Pt& p : outline)
                    p = Apply(style.transform, p);
            s.outlines = std::move(outlines);
            figure.shapes.push_back(std::move(s));
        };
        if (name == "g" || name == "svg") {
            Walk(child, style, figure, groups);
        } else if (name == "text") {
            SvgText t;
            t.text = child.text().get();
            const Pt at = Apply(style.transform, {AsDouble(child.attribute("x")), AsDouble(child.attribute("y"))});
            t.x = at.x;
            t.baseline = at.y;
            // The hypot is the length of the transformed unit x vector, that is the scale without
            // any rotation: matrix(0,2,-2,0,0,0) doubles a size of 12 to 24.
            t.size = style.fontSize * std::hypot(style.transform[0], style.transform[1]);
            t.fill = style.fill;
            t.group = group;
            figure.texts.push_back(std::move(t));
        } else if (name == "polyline" || name == "polygon") {
            const std::vector<double> v = Numbers(child.attribute("points").value());
            std::vector<Pt> outline;
            // Takes the numbers in pairs; a lone last number is dropped.
            for (size_t k = 0; k + 1 < v.size(); k += 2)
                outline.push_back({v[k], v[k + 1]});
            if (name == "polygon" && !outline.empty())
                outline.push_back(outline.front());
            shape({outline});
        } else if (name == "path") {
            shape(PathOutlines(child.attribute("d").value()));
        } else if (name == "line") {
            shape({{{AsDouble(child.attribute("x1")), AsDouble(child.attribute("y1"))},
                    {AsDouble(child.attribute("x2")), AsDouble(child.attribute("y2"))}}});
        } else if (name == "rect") {
            const double x = AsDouble(child.attribute("x")), y = AsDouble(child.attribute("y"));
            const double w = AsDouble(child.attribute("width")), h = AsDouble(child.attribute("height"));
            // Goes round from the first corner back to it, so the point at index 2 is the opposite
            // corner.
            shape({{{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}, {x, y}}});
        }
    }
}

double SegmentDistance(Pt p, Pt a, Pt b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length = dx * dx + dy * dy;
    // t is the place of the nearest point along the segment, held to 0..1 so that the ends count
    // beyond it. For p (5,3) and a segment from (0,0) to (4,0), 1.25 becomes 1 and the distance is
    // hypot(1,3). A segment of zero length uses its start.
    double t = length > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

}  // namespace

// A text joins an item of the same group whose baseline is within half a pixel. One starting
// further left goes in front and moves the item's x: "b" at 20 and then "a" at 10 give "ab" at 10.
// Size and fill stay those of the first text met.
std::vector<SvgText> SvgFigure::Items() const
{
    std::vector<SvgText> items;
    for (const SvgText& t : texts) {
        auto same = std::find_if(items.begin(), items.end(), [&](const SvgText& i) {
            return i.group == t.group && std::fabs(i.baseline - t.baseline) < 0.5;
        });
        if (same == items.end()) {
            items.push_back(t);
            continue;
        }
        if (t.x < same->x) {
            same->text = t.text + same->text;
            same->x = t.x;
        } else {
            same->text += t.text;
        }
    }
    return items;
}

// Compares joined items, not single texts, so a label written in several runs is found by its
// whole wording.
std::vector<SvgText> SvgFigure::TextsEqual(const std::string& text) const
{
    std::vector<SvgText> out;
    for (const SvgText& t : Items())
        if (t.text == text)
            out.push_back(t);
    return out;
}

std::vector<SvgText> SvgFigure::TextsStarting(const std::string& prefix) const
{
    std::vector<SvgText> out;
    for (const SvgText& t : Items())
        if (t.text.rfind(prefix, 0) == 0)
            out.push_back(t);
    return out;
}

// Colours must match character for character. Widths are compared with a tolerance, and without a
// width all of them match.
std::vector<SvgShape> SvgFigure::Stroked(const std::string& colour, std::optional<double> width) const
{
    std::vector<SvgShape> out;
    for (const SvgShape& s : shapes)
        if (s.stroke == colour && (!width || std::fabs(s.strokeWidth - *width) < 1e-3))
            out.push_back(s);
    return out;
}

std::vector<SvgShape> SvgFigure::Filled(const std::string& colour) const
{
    std::vector<SvgShape> out;
    for (const SvgShape& s : shapes)
        if (s.fill == colour)
            out.push_back(s);
    return out;
}

// The checks are EXPECT because gtest's ASSERT cannot be used in a function that returns a value.
// After a failed load the code goes on with an empty node, which has no attributes or children, so
// the lists stay empty.
SvgFigure ReadSvg(const std::string& path)
{
    SvgFigure figure;
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_file(path.c_str());
    EXPECT_TRUE(parsed) << path << ": " << parsed.description();
    const pugi::xml_node svg = document.child("svg");
    EXPECT_TRUE(svg) << path << " has no svg element";
    const std::vector<double> box = Numbers(svg.attribute("viewBox").value());
    // The view box lists its origin first and then its size, hence indices 2 and 3.
    if (box.size() == 4) {
        figure.width = box[2];
        figure.height = box[3];
    }
    int groups = 0;
    Walk(svg, Style{}, figure, groups);
    return figure;
}

std::vector<Rect> Frames(const SvgFigure& figure)
{
    std::vector<Rect> frames;
    for (const SvgShape& s : figure.Stroked(kFrameColour))
        if (s.outlines.size() == 1 && s.outlines[0].size() == 5) {
            // Takes point 0 as the top left corner and point 2 as the bottom right, so the outline
            // must start at the top left.
            const auto& o = s.outlines[0];
            frames.push_back({o[0].x, o[0].y, o[2].x, o[2].y});
        }
    // A wrong count fails the test but does not stop it, so the returned list may hold more or
    // fewer than four.
    EXPECT_EQ(frames.size(), 4u);
    std::sort(frames.begin(), frames.end(), [](const Rect& a, const Rect& b) {
        return std::tie(a.top, a.left) < std::tie(b.top, b.left);
    });
    return frames;
}

// Sums cross products of neighbouring points, so the outline must repeat its first point. A 4 by 3
// rectangle gives 24, halved to 12; the absolute value makes the direction of travel irrelevant.
double PolygonArea(const std::vector<Pt>& outline)
{
    double twice = 0;
    for (size_t k = 1; k < outline.size(); ++k)
        twice += outline[k - 1].x * outline[k].y - outline[k].x * outline[k - 1].y;
    return std::fabs(twice) / 2;
}

std::vector<Pt> Vertices(const std::vector<SvgShape>& shapes)
{
    std::vector<Pt> out;
    for (const SvgShape& s : shapes)
        for (const auto& outline : s.outlines)
            out.insert(out.end(), outline.begin(), outline.end());
    return out;
}

// Returns infinity when there are no points at all, so an upper limit on the distance fails if
// nothing was drawn. A single point counts by its own distance.
double DistanceToStrokes(const std::vector<SvgShape>& shapes, Pt p)
{
    double best = std::numeric_limits<double>::infinity();
    for (const SvgShape& s : shapes)
        for (const auto& outline : s.outlines) {
            if (outline.size() == 1)
                best = std::min(best, std::hypot(p.x - outline[0].x, p.y - outline[0].y));
            for (size_t k = 1; k < outline.size(); ++k)
                best = std::min(best, SegmentDistance(p, outline[k - 1], outline[k]));
        }
    return best;
}

}  // namespace figuretest
