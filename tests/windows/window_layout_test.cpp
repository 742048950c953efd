// The layout table both front ends build from (widgets/WindowLayout.h,
// generated from resources/*.ui by a CMake script) against the .ui files as
// Qt's own XML reader reads them, and against the Qt window that uic builds:
// every control with its class, geometry, text and ranges, none missing, none
// extra.
#include <QFile>
#include <QSlider>
#include <QProgressBar>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <map>

#include "editor/UtilTrU2.h"
#include "tests/windows/WindowTestSupport.h"
#include "widgets/WindowLayout.h"

using namespace qimtra;

namespace {

struct UiControl {
    QString qtClass;
    int x = 0, y = 0, width = 0, height = 0;
    QString text;
    // Names from attribute elements are stored with the prefix "attribute ", apart from real
    // properties.
    std::map<QString, QString> properties;  // the simple ones, as text
};

struct UiWindow {
    QString name, title;
    int width = 0, height = 0;
    // Kept in document order, because the test compares this list with the table index by index.
    std::vector<std::pair<QString, UiControl>> controls;
};

// Reads the file in one forward pass. depth counts the open widget elements, 1 being the window
// itself and anything deeper a control, and property remembers which property the next value
// belongs to.
UiWindow ReadUi(const QString& file)
{
    QFile in(file);
    // EXPECT rather than ASSERT, since gtest's fatal form needs a function that returns void.
    EXPECT_TRUE(in.open(QIODevice::ReadOnly)) << file.toStdString();
    QXmlStreamReader xml(&in);
    UiWindow window;
    int depth = 0;
    UiControl* control = nullptr;
    QString property;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QStringView tag = xml.name();
            if (tag == u"widget") {
                ++depth;
                if (depth == 1) {
                    window.name = xml.attributes().value("name").toString();
                } else {
                    window.controls.emplace_back(xml.attributes().value("name").toString(), UiControl{});
                    // Adding an entry may move the vector's storage, so the pointer is taken anew
                    // each time. It stays on the widget opened last, which means a widget's
                    // properties have to come before its children.
                    control = &window.controls.back().second;
                    control->qtClass = xml.attributes().value("class").toString();
                }
            } else if (tag == u"property") {
                property = xml.attributes().value("name").toString();
            } else if (tag == u"attribute") {
                // Without the prefix, an attribute called "text" would overwrite the control's own
                // text.
                property = QStringLiteral("attribute ") + xml.attributes().value("name").toString();
            } else if (tag == u"x" || tag == u"y" || tag == u"width" || tag == u"height") {
                const int value = xml.readElementText().toInt();
                // Size properties such as minimumSize also hold width and height elements; only
                // those under geometry count. The window keeps its size but not its position.
                if (property != u"geometry")
                    continue;
                if (depth == 1) {
                    if (tag == u"width")
                        window.width = value;
                    if (tag == u"height")
                        window.height = value;
                    continue;
                }
                int* field = tag == u"x" ? &control->x : tag == u"y" ? &control->y : tag == u"width" ? &control->width
                                                                                                    : &control->height;
                *field = value;
            } else if (tag == u"string" || tag == u"number" || tag == u"bool" || tag == u"enum") {
                const QString value = xml.readElementText();
                if (depth == 1 && property == u"windowTitle")
                    window.title = value;
                else if (depth > 1 && property == u"text")
                    control->text = value;
                else if (depth > 1)
                    control->properties[property] = value;
            }
        } else if (xml.isEndElement() && xml.name() == u"widget") {
            // Closing a widget only lowers the depth; control is left alone until the next widget
            // opens.
            --depth;
        }
    }
    // Malformed or truncated XML also ends the loop, because atEnd() turns true on an error.
    // Without this check a half-read file would pass as a short one.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return window;
}

// A .ui file may leave a property out, so the caller supplies the value that then applies: a
// control without "visible" counts as visible. If present, any text but "true" means false.
bool Flag(const UiControl& c, const char* name, bool otherwise)
{
    auto found = c.properties.find(QString::fromLatin1(name));
    return found == c.properties.end() ? otherwise : found->second == u"true";
}

}  // namespace

TEST(WindowLayouts, TheTableHoldsEveryControlOfEveryUiFileAsQtReadsIt)
{
    const std::map<std::string, std::string> files{
        {"TFenPTrU2", "FenPTrU2.ui"}, {"TFenPTrU3", "FenPTrU3.ui"}, {"TFenTestTr", "FenTestTr.ui"}};
    // With equal counts and every listed window found below, the table cannot hold one that is
    // missing here. A new window needs its own entry in this map.
    EXPECT_EQ(WindowLayouts().size(), files.size());
    for (const auto& [name, file] : files) {
        SCOPED_TRACE(name);
        const UiWindow ui = ReadUi(QStringLiteral(QIM_SOURCE_DIR "/resources/") + QString::fromStdString(file));
        const WindowLayout* layout = FindWindowLayout(name);
        ASSERT_NE(layout, nullptr);
        EXPECT_EQ(ui.name.toStdString(), name);
        EXPECT_EQ(layout->width, ui.width);
        EXPECT_EQ(layout->height, ui.height);
        EXPECT_EQ(QString::fromUtf16(layout->title), ui.title);
        // Fatal because the loop uses one index for both lists.
        ASSERT_EQ(layout->controls.size(), ui.controls.size());
        for (size_t k = 0; k < ui.controls.size(); ++k) {
            const auto& [controlName, c] = ui.controls[k];
            const ControlLayout& table = layout->controls[k];
            SCOPED_TRACE(controlName.toStdString());
            EXPECT_EQ(QString::fromLatin1(table.name), controlName);
            EXPECT_EQ(QString::fromLatin1(table.qtClass), c.qtClass);
            EXPECT_EQ(table.x, c.x);
            EXPECT_EQ(table.y, c.y);
            EXPECT_EQ(table.width, c.width);
            EXPECT_EQ(table.height, c.height);
            EXPECT_EQ(QString::fromUtf16(table.text), c.text);
            EXPECT_EQ(table.enabled, Flag(c, "enabled", true));
            EXPECT_EQ(table.readOnly, Flag(c, "readOnly", false));
            EXPECT_EQ(table.visible, Flag(c, "visible", true));
            // Compared only where the file states them, since Qt's defaults differ by class: a
            // slider's maximum is 99, a progress bar's 100.
            for (auto [property, value] : {std::pair<const char*, int>{"minimum", table.minimum},
                                           {"maximum", table.maximum}, {"value", table.value}}) {
                if (auto found = c.properties.find(QString::fromLatin1(property)); found != c.properties.end()) {
                    EXPECT_EQ(value, found->second.toInt()) << property;
                }
            }
            if (auto found = c.properties.find(QStringLiteral("orientation")); found != c.properties.end()) {
                // Compares the exact spelling "Qt::Vertical"; any other text is taken as not
                // vertical.
                EXPECT_EQ(table.vertical, found->second == u"Qt::Vertical");
            }
        }
    }
}

TEST(WindowLayouts, TheQtEditorPlacesItsBarsWhereTheTableDoes)
{
    qimtest::Application();
    TFenPTrU2 editor;
    const WindowLayout* layout = FindWindowLayout("TFenPTrU2");
    ASSERT_NE(layout, nullptr);
    int bars = 0;
    for (const ControlLayout& c : layout->controls) {
        // Only the two kinds of bar are checked against the built window; the other controls are
        // skipped.
        if (c.kind != ControlKind::TrackBar && c.kind != ControlKind::ProgressBar)
            continue;
        SCOPED_TRACE(c.name);
        QWidget* widget = editor.findChild<QWidget*>(QString::fromLatin1(c.name));
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->geometry(), QRect(c.x, c.y, c.width, c.height));
        // The cast gives null for another class, so a widget goes through the branch that fits it.
        if (auto* slider = qobject_cast<QSlider*>(widget)) {
            EXPECT_EQ(slider->maximum(), c.maximum);
        }
        if (auto* bar = qobject_cast<QProgressBar*>(widget)) {
            EXPECT_EQ(bar->maximum(), c.maximum);
        }
        ++bars;
    }
    // Without a fixed count, a table that lost its bars or their kinds would pass with nothing
    // compared. Adding or removing a bar means changing this number.
    EXPECT_EQ(bars, 15);
}
