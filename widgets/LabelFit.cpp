/*
 * Places labels and shrinks type so that translated captions fit their space. FitLabel settles
 * position and width from the design x, then hands the remaining room to FitFont, which FitButtons
 * also uses for buttons.
 */
#include "widgets/LabelFit.h"

#include <algorithm>

#include <QAbstractButton>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>

namespace qimtra {

void FitLabel(QLabel* label, int right, int left)
{
    if (label == nullptr)
        return;
    // The design position is kept as a property so that a shorter text goes back to it.
    QVariant design = label->property("qimDesignX");
    if (!design.isValid()) {
        label->setProperty("qimDesignX", label->x());
        design = label->x();
    }
    label->setFont(QFont());  // the window's type, before any reduction
    const int width = label->fontMetrics().horizontalAdvance(label->text()) + 2;
    int x = design.toInt();
    if (x + width > right)
        x = std::max(left, right - width);
    // With left 10, right 100 and width 120, x becomes 10 and the width is cut to 90, the room
    // FitFont then gets.
    label->setGeometry(x, label->y(), std::min(width, right - x), label->height());
    FitFont(label, right - x);
}

void FitFont(QWidget* control, int room)
{
    QString text;
    if (auto* label = qobject_cast<QLabel*>(control))
        text = label->text();
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        text = button->text();
    // Mnemonic markers take no room when drawn.
    text.remove(QLatin1Char('&'));
    if (text.isEmpty())
        return;
    QFont font = control->font();
    // A font set in pixels reports a point size of -1, so it is never reduced.
    while (QFontMetrics(font).horizontalAdvance(text) > room && font.pointSizeF() > 6.0) {
        font.setPointSizeF(std::max(6.0, font.pointSizeF() - 0.5));
        control->setFont(font);
    }
}

void FitButtons(QWidget* window)
{
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        // Undoes an earlier reduction, so a shorter caption regains full size.
        button->setFont(QFont());
        FitFont(button, button->width() - 6);
    }
}

}  // namespace qimtra
