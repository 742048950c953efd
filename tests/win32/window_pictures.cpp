// window_pictures FOLDER: the README's pictures of the Win32 windows. Opens
// the parameter editor on the sample database, imports its first record
// through the file dialog and the selector as a user does, moves two bars,
// and writes the editor and the selector (in export mode) as they show into
// FOLDER/win32-editor.bmp and FOLDER/win32-selector.bmp. Run it on a display
// (cmake/wine-display-run.sh); the BMPs are turned into PNGs outside.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "contract/PluginExports.h"
#include "editor/win32/UtilTrU2.h"
#include "plugin/ModuleState.h"
#include "platform/Text.h"
#include "tests/support/HostHarness.h"
#include "tests/win32/EditorFixture.h"
#include "tests/win32/WindowDriver.h"

using namespace qimtest;

namespace {

// The window as it shows, frame and caption included, as a 24-bit BMP.
bool SaveWindow(HWND window, const std::string& file)
{
    RECT box{};
    GetWindowRect(window, &box);
    const int width = box.right - box.left, height = box.bottom - box.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;  // bottom-up, as a BMP file stores it
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP picture = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, picture);
    // The screen's own pixels: what the user sees, decorations included.
    BitBlt(memory, 0, 0, width, height, screen, box.left, box.top, SRCCOPY);
    GdiFlush();
    const int stride = (width * 3 + 3) & ~3;
    BITMAPFILEHEADER header{};
    header.bfType = 0x4D42;
    header.bfOffBits = sizeof header + sizeof info.bmiHeader;
    header.bfSize = header.bfOffBits + static_cast<DWORD>(stride * height);
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&header), sizeof header);
    out.write(reinterpret_cast<const char*>(&info.bmiHeader), sizeof info.bmiHeader);
    out.write(static_cast<const char*>(bits), static_cast<std::streamsize>(stride) * height);
    SelectObject(memory, old);
    DeleteObject(picture);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return out.good();
}

class Pictures : public Win32WindowTest {
public:
    void TestBody() override {}
    void Take(const std::string& folder)
    {
        Driver user([&] {
            HWND editor = Need(WaitForWindow(L"TFenPTrU2"), "the editor did not open");
            PushButton(ControlOf(editor, "TFenPTrU2", "Import"));
            ChooseFileInDialog(Need(WaitForWindow(L"#32770", editor), "no file dialog"), databaseW);
            HWND selector = Need(WaitForWindow(L"TFenPTrU3", editor), "no selector");
            ChooseListRow(ControlOf(selector, "TFenPTrU3", "DBGrid2"), 0);
            PushButton(ControlOf(selector, "TFenPTrU3", "Valider"));
            Need(WaitUntilGone(selector) ? editor : nullptr, "the selector stayed");
            PressKey(ControlOf(editor, "TFenPTrU2", "DNTckB"), VK_NEXT);
            PressKey(ControlOf(editor, "TFenPTrU2", "WBTckB"), VK_PRIOR);
            Sleep(300);
            SaveWindow(editor, folder + "/win32-editor.bmp");
            PushButton(ControlOf(editor, "TFenPTrU2", "Exporter"));
            ChooseFileInDialog(Need(WaitForWindow(L"#32770", editor), "no file dialog"), databaseW);
            selector = Need(WaitForWindow(L"TFenPTrU3", editor), "no selector");
            Sleep(300);
            SaveWindow(selector, folder + "/win32-selector.bmp");
            PushButton(ControlOf(selector, "TFenPTrU3", "Quitter"));
            Need(WaitUntilGone(selector) ? editor : nullptr, "the selector stayed");
            PushButton(ControlOf(editor, "TFenPTrU2", "Quitter"));
            AnswerMessageBox(Need(WaitForWindow(L"#32770", editor), "no question"), IDOK);
        });
        qimtra::TFenPTrU2 window;
        window.ShowModal(main.window);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: window_pictures FOLDER\n");
        return 2;
    }
    Pictures pictures;
    pictures.Take(argv[1]);
    return 0;
}
