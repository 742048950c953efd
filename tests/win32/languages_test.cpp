// The Win32 editor and selector in each of the library's languages: every
// caption is the string table's text of the host's language, and no button's
// caption is cut (a long translation is set in a smaller type instead).
#include <windows.h>

#include <gtest/gtest.h>

#include "contract/PluginExports.h"
#include "editor/EditorSession.h"
#include "editor/SelectorSession.h"
#include "editor/win32/UtilTrU2.h"
#include "editor/win32/UtilTrU3.h"
#include "plugin/Messages.h"
#include "plugin/ModuleState.h"
#include "platform/Text.h"
#include "tests/win32/EditorFixture.h"

using namespace qimtra;

namespace {

// The windows' FormShow, as ShowModal runs it just before they show.
struct ShownEditor : TFenPTrU2 {
    using TFenPTrU2::FormShow;
};
struct ShownSelector : TFenPTrU3 {
    using TFenPTrU3::TFenPTrU3;
    using TFenPTrU3::FormShow;
};

std::vector<std::string> CutButtons(const FormWindow& window)
{
    std::vector<std::string> cut;
    for (const ControlLayout& c : window.Layout().controls) {
        if (c.kind != ControlKind::Button)
            continue;
        RECT box{};
        GetClientRect(window.Control(c.name), &box);
        if (window.TextWidth(c.name, window.Text(c.name)) > box.right - 6)
            cut.emplace_back(c.name);
    }
    return cut;
}

class Win32Languages : public qimtest::Win32WindowTest, public ::testing::WithParamInterface<int> {};

}  // namespace

TEST_P(Win32Languages, EveryCaptionIsTheLanguagesAndNoneIsCut)
{
    const auto language = static_cast<uint16_t>(GetParam());
    PElectro(main.window, host.window.Handle(), language, &host.table);
    {
        ShownEditor editor;
        ASSERT_TRUE(editor.Create(nullptr));
        editor.FormShow();
        wchar_t title[256] = {};
        GetWindowTextW(editor.Handle(), title, 256);
        EXPECT_EQ(Narrow(title), ChargeTexte(EditorTitleText));
        for (const LocalizedCaption& caption : EditorCaptions)
            EXPECT_EQ(editor.Text(caption.control), ChargeTexte(caption.text)) << caption.control;
        EXPECT_EQ(CutButtons(editor), std::vector<std::string>()) << "editor, language " << language;
    }
    {
        State().ModeExport = true;  // the export's extra button too
        ShownSelector selector(platform::FromUtf8(database));
        ASSERT_TRUE(selector.Create(nullptr));
        selector.FormShow();
        EXPECT_EQ(selector.Text("Valider"), ChargeTexte(ValiderText));
        EXPECT_EQ(selector.Text("Quitter"), ChargeTexte(QuitterText));
        EXPECT_EQ(CutButtons(selector), std::vector<std::string>()) << "selector, language " << language;
        State().ModeExport = false;
    }
    EXPECT_TRUE(host.window.LinesUtf8().empty());
}

INSTANTIATE_TEST_SUITE_P(Languages, Win32Languages, ::testing::Values(1, 4, 7, 9, 10, 12, 13, 16, 17, 22, 25, 33, 57));
