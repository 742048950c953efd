#include "plugin/ToolObject.h"
#include "plugin/WindowsLibrary.h"

#include "plugin/ExportGuard.h"
#include "plugin/Messages.h"
#include "plugin/ModuleState.h"
#include "plugin/Resources.h"
#include "contract/PluginExports.h"

namespace qimtra {

namespace {
constexpr int32_t kNoInterface = static_cast<int32_t>(0x80004002u);  // the platform's E_NOINTERFACE
std::atomic<uint32_t> liveObjects{0};
std::atomic<ToolWindow*> toolWindow{nullptr};
}  // namespace

TUtilTr::TUtilTr(const char16_t* caption, BitmapHandle bitmap) : fCaption(caption), fBitmap(bitmap)
{
    liveObjects.fetch_add(1);
}

int32_t TUtilTr::QueryInterface(const void*, void** object)
{
    // The interface has no identifier of its own: every query is refused.
    if (object != nullptr)
        *object = nullptr;
    return kNoInterface;
}

uint32_t TUtilTr::AddRef() { return references_.fetch_add(1) + 1; }

uint32_t TUtilTr::Release()
{
    const uint32_t left = references_.fetch_sub(1) - 1;
    if (left == 0) {
        delete this;
        liveObjects.fetch_sub(1);
    }
    return left;
}

void SetToolWindow(ToolWindow* show) { toolWindow.store(show); }

bool WindowsInBuild() { return toolWindow.load() != nullptr; }

void ReportWindowsAbsent(std::u16string_view who)
{
    ReportFault(who, "the windows (parameter editor, selector, test bench) are not part of this build");
}

void TUtilTr::DoClick(HostWindow* H, uint16_t i, PTAc* A, TabDll* TBDll, PTPa* Parm, const char16_t* name)
{
    GuardExport(u"DoClick", [&] {
        ModuleState& state = State();
        state.ownerWindow = H;
        state.libraryTable = TBDll;
        state.parameterBlock = Parm;
        ToolWindow* show = toolWindow.load();
        if (show == nullptr) {
            // The windows live in their own library: its tool object does the click.
            if (auto* create = WindowsEntry<CreatePluginFn>(TBDll, "CreatePlugin")) {
                IUtilTr* tool = nullptr;
                create(&tool);
                if (tool != nullptr) {
                    tool->DoClick(H, i, A, TBDll, Parm, name);
                    tool->Release();
                    return;
                }
            }
            // Refused before the host is asked for leave: no modal window will open.
            ReportWindowsAbsent(u"DoClick");
            return;
        }
        if (platform::SendHostMessage(state.hostWindow, MsgAskLeave, 4, 0) != 1) {
            ReportError(Erreur::LeaveRefused);
            return;
        }
        show();
        platform::SendHostMessage(state.hostWindow, MsgAskLeave, 4, 1);
    });
}

const char16_t* TUtilTr::Caption() { return fCaption; }
BitmapHandle TUtilTr::Bitmap() { return fBitmap; }
uint32_t TUtilTr::LiveObjects() { return liveObjects.load(); }

}  // namespace qimtra

using namespace qimtra;

// The result travels through the hidden first argument: the address of the
// host's interface variable, which is also returned.
QIM_EXPORT IUtilTr** CreatePlugin(IUtilTr** Result)
{
    return GuardExport<IUtilTr**>(u"CreatePlugin", Result, [&] {
        if (Result == nullptr)
            return Result;
        // The bitmap stays loaded until the process ends, like the platform's resource bitmaps.
        static BitmapHandle pluginBitmap = LoadBitmapResource("PLUGIN");
        auto* tool = new TUtilTr(u"Transistor", pluginBitmap);
        tool->AddRef();
        IUtilTr* previous = *Result;
        *Result = tool;
        if (previous != nullptr)
            previous->Release();
        return Result;
    });
}
