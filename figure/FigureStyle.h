// The figure's colours and fonts, shared by everything that draws a part of it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>

#include <QColor>
#include <QFont>

namespace qimtra::figure {

// One colour per temperature, apart in hue and in lightness.
inline const QColor kPalette[] = {QColor(0x1f, 0x4e, 0xa8), QColor(0xc6, 0x28, 0x28), QColor(0x2e, 0x8b, 0x2e),
                                  QColor(0xe0, 0x7b, 0x00), QColor(0x7b, 0x3f, 0xa6), QColor(0x00, 0x8b, 0x8b),
                                  QColor(0x8b, 0x5a, 0x2b), QColor(0xd0, 0x3c, 0x96)};
inline const QColor kLimit(0xa0, 0x00, 0x00);
inline const QColor kOutside(0xd0, 0x00, 0x00, 0x22);
inline const QColor kGrid(0xd8, 0xd8, 0xd8);
inline const QColor kFrame(0x60, 0x60, 0x60);
inline const QColor kCaption(0x50, 0x50, 0x50);

inline QColor SeriesColour(size_t k) { return kPalette[k % std::size(kPalette)]; }

inline QColor BandColour(size_t k)
{
    QColor c = SeriesColour(k);
    c.setAlpha(0x38);
    return c;
}

inline QFont FigureFont(double pixels, bool bold = false)
{
    QFont font;
    // Latin, Greek and Cyrillic from DejaVu; Arabic, Hebrew, Devanagari and
    // the CJK scripts from Noto by the font system's fallback.
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans"), QStringLiteral("Noto Sans Arabic"),
                      QStringLiteral("Noto Sans CJK SC")});
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels))));
    font.setBold(bold);
    return font;
}

}  // namespace qimtra::figure
