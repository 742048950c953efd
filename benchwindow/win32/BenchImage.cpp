/*
 * Implements a window class that shows a bitmap and lets lines be drawn on it with GDI. ImageProc
 * creates a GdiCanvas when a control is created, keeps its pointer in the window's extra bytes and
 * deletes it with the control; LoadPicture and CanvasOf reach it through StateOf. Lines are drawn
 * into the bitmap and invalidate the part they touch, which WM_PAINT then copies to the screen.
 * RegisterBenchImage has to succeed before a control of this class can be created.
 */
#include "benchwindow/win32/BenchImage.h"

#include <algorithm>
#include <map>

#include "plugin/Resources.h"

namespace qimtra {

namespace {

// The control's picture and its GDI canvas. The bitmap is selected into the
// drawing context only while a line is drawn or the picture painted, so that
// whoever took it with STM_GETIMAGE may read it.
class GdiCanvas final : public BenchCanvas {
public:
    explicit GdiCanvas(HWND control) : control_(control), dc_(CreateCompatibleDC(nullptr)) {}
    ~GdiCanvas() override
    {
        SetPicture(nullptr);
        for (auto& [colour, pen] : pens_)
            DeleteObject(pen);
        DeleteDC(dc_);
    }
    GdiCanvas(const GdiCanvas&) = delete;
    GdiCanvas& operator=(const GdiCanvas&) = delete;

    // Takes ownership of the new bitmap and deletes the old one, so a handle obtained earlier with
    // STM_GETIMAGE is no longer valid after this.
    void SetPicture(HBITMAP picture)
    {
        if (picture_ != nullptr)
            DeleteObject(picture_);
        picture_ = picture;
        InvalidateRect(control_, nullptr, FALSE);
    }
    HBITMAP Picture() const { return picture_; }

    void MoveTo(int32_t x, int32_t y) override
    {
        x_ = x;
        y_ = y;
    }

    void LineTo(int32_t x, int32_t y, uint32_t bgr) override
    {
        if (picture_ != nullptr) {
            const HGDIOBJ oldBitmap = SelectObject(dc_, picture_);
            const HGDIOBJ oldPen = SelectObject(dc_, Pen(bgr));
            MoveToEx(dc_, x_, y_, nullptr);
            ::LineTo(dc_, x, y);
            // The old objects go back in because GDI cannot delete a bitmap or pen that is still
            // selected into a context.
            SelectObject(dc_, oldPen);
            SelectObject(dc_, oldBitmap);
            // A RECT excludes its right and bottom edges, hence the + 1. A line from (10, 20) to
            // (4, 25) invalidates {4, 20, 11, 26}.
            const RECT changed{std::min(x_, x), std::min(y_, y), std::max(x_, x) + 1, std::max(y_, y) + 1};
            InvalidateRect(control_, &changed, FALSE);
        }
        // The position advances even without a picture, so a chain of LineTo calls continues from
        // the right point once one is loaded.
        MoveTo(x, y);
    }

    void Paint(HDC target, const RECT& area)
    {
        FillRect(target, &area, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        if (picture_ == nullptr)
            return;
        const HGDIOBJ old = SelectObject(dc_, picture_);
        // Bitmap and control share their origin, so the same coordinates serve for source and
        // target and only the invalid area is copied.
        BitBlt(target, area.left, area.top, area.right - area.left, area.bottom - area.top, dc_, area.left, area.top,
               SRCCOPY);
        SelectObject(dc_, old);
    }

private:
    // The platform's colour order is blue-green-red, as a COLORREF's.
    HPEN Pen(uint32_t bgr)
    {
        // Pens are made once per colour value and kept until the canvas is destroyed, which spares
        // a creation for each segment.
        auto found = pens_.find(bgr);
        if (found == pens_.end())
            found = pens_.emplace(bgr, CreatePen(PS_SOLID, 1, static_cast<COLORREF>(bgr & 0xFFFFFFu))).first;
        return found->second;
    }

    HWND control_;
    HDC dc_;
    HBITMAP picture_ = nullptr;
    int32_t x_ = 0, y_ = 0;
    std::map<uint32_t, HPEN> pens_;
};

GdiCanvas* StateOf(HWND control)
{
    // The class is checked first because the extra bytes of another kind of window would not hold
    // a GdiCanvas pointer.
    wchar_t name[32] = {};
    if (control == nullptr || GetClassNameW(control, name, 32) == 0 || std::wstring_view(name) != BenchImageClass)
        return nullptr;
    return reinterpret_cast<GdiCanvas*>(GetWindowLongPtrW(control, 0));
}

LRESULT CALLBACK ImageProc(HWND control, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Null for messages that arrive before WM_NCCREATE and after WM_NCDESTROY, which is why the
    // cases below test it.
    auto* canvas = reinterpret_cast<GdiCanvas*>(GetWindowLongPtrW(control, 0));
    switch (msg) {
    case WM_NCCREATE:
        SetWindowLongPtrW(control, 0, reinterpret_cast<LONG_PTR>(new GdiCanvas(control)));
        // Goes on to DefWindowProcW, whose TRUE lets the creation continue.
        break;
    case WM_NCDESTROY:
        delete canvas;
        SetWindowLongPtrW(control, 0, 0);
        break;
    case WM_PAINT:
        if (canvas != nullptr) {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(control, &paint);
            canvas->Paint(dc, paint.rcPaint);
            EndPaint(control, &paint);
            return 0;
        }
        break;
    case WM_ERASEBKGND:
        return 1;  // the paint covers every pixel
    case WM_MOUSEMOVE:
        // The parent receives the control's id and, unchanged in lParam, the position in the
        // control's own client coordinates.
        SendMessageW(GetParent(control), BenchImageMouseMove, static_cast<WPARAM>(GetDlgCtrlID(control)), lParam);
        return 0;
    case STM_GETIMAGE:
        // The canvas still owns the bitmap it returns; the caller may read it but must not delete
        // it.
        return canvas != nullptr && wParam == IMAGE_BITMAP ? reinterpret_cast<LRESULT>(canvas->Picture()) : 0;
    default:
        break;
    }
    return DefWindowProcW(control, msg, wParam, lParam);
}

}  // namespace

bool RegisterBenchImage(HINSTANCE instance)
{
    WNDCLASSEXW known{};
    known.cbSize = sizeof known;
    // Registering the same class twice in a module fails, so a class already known counts as
    // success and repeated calls do no harm.
    if (GetClassInfoExW(instance, BenchImageClass, &known))
        return true;
    WNDCLASSEXW image{};
    image.cbSize = sizeof image;
    image.lpfnWndProc = ImageProc;
    // Reserves the slot at offset 0 for the canvas pointer. Windows sets it to zero, so it reads
    // as null until WM_NCCREATE fills it.
    image.cbWndExtra = sizeof(LONG_PTR);
    image.hInstance = instance;
    image.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    image.lpszClassName = BenchImageClass;
    return RegisterClassExW(&image) != 0;
}

bool LoadPicture(HWND control, std::string_view resource)
{
    GdiCanvas* canvas = StateOf(control);
    if (canvas == nullptr)
        return false;
    BitmapHandle bitmap = LoadBitmapResource(resource);
    if (bitmap == nullptr)
        return false;
    canvas->SetPicture(bitmap);
    return true;
}

BenchCanvas* CanvasOf(HWND control) { return StateOf(control); }

}  // namespace qimtra
