// The image control of the Win32 test bench: it holds one chart bitmap of the
// library (a DIB section), draws on it with GDI's own pen lines (the Windows
// canvas of the bench's pictures), shows it pixel for pixel, tells its parent
// where the pointer moves (in image pixels), and hands out its bitmap
// (STM_GETIMAGE, as a picture control does; the bitmap stays the control's).
#pragma once

#include <windows.h>

#include <string_view>

#include "testbench/BenchPicture.h"

namespace qimtra {

// Sent to the parent on every pointer move: wParam the control's id, lParam MAKELPARAM(x, y).
inline constexpr UINT BenchImageMouseMove = WM_APP + 20;

// The window class "QimTraBenchImage", registered once for `instance`.
inline constexpr wchar_t BenchImageClass[] = L"QimTraBenchImage";
bool RegisterBenchImage(HINSTANCE instance);

// Loads the bitmap resource `resource` of the library into the control,
// erasing what was drawn; false when it is missing.
bool LoadPicture(HWND control, std::string_view resource);
// The control's canvas: every line drawn on it shows at once. Null for a
// window that is no such control.
BenchCanvas* CanvasOf(HWND control);

}  // namespace qimtra
