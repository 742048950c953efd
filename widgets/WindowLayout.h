// The windows' layouts as plain tables: every control of resources/*.ui with
// its class, name, geometry, text and the few properties a front end needs.
// The tables are generated from the .ui files at build time
// (cmake/WindowLayouts.cmake), so the Qt windows (built by uic from the same
// files) and the Win32 windows place the same controls at the same pixels.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace qimtra {

enum class ControlKind {
    Label,        // QLabel
    Edit,         // QLineEdit
    TrackBar,     // QSlider
    ProgressBar,  // QProgressBar
    Button,       // QPushButton
    Grid,         // QTableWidget
    Custom,       // a class of our own (a picture drawn by its window)
};

struct ControlLayout {
    ControlKind kind = ControlKind::Label;
    const char* qtClass = "";  // as the .ui names it, e.g. "QSlider", "qimtra::TImage"
    const char* name = "";
    int x = 0, y = 0, width = 0, height = 0;
    const char16_t* text = u"";
    // Ranges: Qt's defaults where the .ui gives none.
    int minimum = 0, maximum = 99, value = 0, pageStep = 10, tickInterval = 0;
    int maxLength = 32767;
    int columns = 0;           // a grid's column count
    bool vertical = false;     // orientation Qt::Vertical
    bool ticks = false;        // tickPosition other than NoTicks
    bool enabled = true;
    bool readOnly = false;
    bool visible = true;
    bool checkable = false;
    bool fillsBackground = false;
    bool textVisible = true;   // a progress bar's percentage
    bool alignRight = false;   // alignment holds Qt::AlignRight
    const char16_t* inputMask = u"";
};

struct WindowLayout {
    const char* name = "";  // the window's class, e.g. "TFenPTrU2"
    int width = 0, height = 0;
    bool fixedSize = false;  // minimum and maximum size equal the size
    const char16_t* title = u"";
    const char16_t* fontFamily = u"";
    int fontPoints = 0;
    std::span<const ControlLayout> controls;

    // The control named `control`, or null.
    const ControlLayout* Find(std::string_view control) const
    {
        for (const ControlLayout& c : controls)
            if (control == c.name)
                return &c;
        return nullptr;
    }
    // The id of control `control` in a window built from the layout (the Win32
    // front end's control ids): FirstControlId plus its place; 0 for none.
    static constexpr int FirstControlId = 1000;
    int ControlId(std::string_view control) const
    {
        for (size_t k = 0; k < controls.size(); ++k)
            if (control == controls[k].name)
                return FirstControlId + static_cast<int>(k);
        return 0;
    }
};

// The layout of window class `name` ("TFenPTrU2", "TFenPTrU3", "TFenTestTr"), or null.
const WindowLayout* FindWindowLayout(std::string_view name);
// Every layout of the build.
std::span<const WindowLayout> WindowLayouts();

}  // namespace qimtra
