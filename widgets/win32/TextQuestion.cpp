/*
 * Builds a dialog template in memory, runs it modally and turns the outcome into an optional
 * string. AskForText writes the header and four controls into a DialogTemplate, then passes a
 * Question on its own stack to the dialog procedure as the creation parameter. The procedure fills
 * the edit from the proposal and, on OK, writes the answer back into that Question before ending
 * the dialog.
 */
#include "widgets/win32/TextQuestion.h"

#include <cstdint>
#include <vector>

#include "widgets/win32/FormWindow.h"

namespace qimtra {

namespace {

constexpr int PromptId = 101;

// Appends the parts of an in-memory dialog template, each where the format
// wants it: words, zero-terminated texts, items on a 4-byte boundary.
class DialogTemplate {
public:
    void Word(uint16_t value) { words_.push_back(value); }
    void Long(uint32_t value)
    {
        Word(static_cast<uint16_t>(value & 0xFFFF));
        Word(static_cast<uint16_t>(value >> 16));
    }
    void Text(std::u16string_view text)
    {
        for (char16_t c : text)
            Word(static_cast<uint16_t>(c));
        Word(0);
    }
    // The buffer counts 16-bit words, so an odd count is two bytes short of a 4-byte boundary: 11
    // words are 22 bytes, and one zero word makes 24.
    void Align()
    {
        if (words_.size() % 2 != 0)
            Word(0);
    }
    // A control: its styles, place (dialog units), id, system class atom and text.
    void Item(DWORD style, short x, short y, short cx, short cy, uint16_t id, uint16_t classAtom,
              std::u16string_view text)
    {
        Align();
        Long(style | WS_CHILD | WS_VISIBLE);
        Long(0);
        for (short value : {x, y, cx, cy})
            Word(static_cast<uint16_t>(value));
        Word(id);
        // 0xFFFF marks the next word as a class atom; otherwise a class name would be read here.
        Word(0xFFFF);
        Word(classAtom);
        Text(text);
        Word(0);  // no creation data
    }
    // The pointer is into the vector, so a later append may invalidate it.
    const DLGTEMPLATE* Data() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

private:
    std::vector<uint16_t> words_;
};

struct Question {
    std::u16string proposal;
    std::u16string answer;
};

INT_PTR CALLBACK QuestionProcedure(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Null until WM_INITDIALOG stores the pointer, and some messages arrive before that.
    auto* question = reinterpret_cast<Question*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG:
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        question = reinterpret_cast<Question*>(lParam);
        SetDlgItemTextW(dialog, TextQuestionEditId, Wide(question->proposal).c_str());
        SendDlgItemMessageW(dialog, TextQuestionEditId, EM_SETSEL, 0, -1);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            HWND edit = GetDlgItem(dialog, TextQuestionEditId);
            // One extra element for the terminating zero, so an empty edit still gets a valid
            // buffer.
            std::vector<wchar_t> text(static_cast<size_t>(GetWindowTextLengthW(edit)) + 1);
            GetWindowTextW(edit, text.data(), static_cast<int>(text.size()));
            question->answer = Narrow(text.data());
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        break;
    default:
        break;
    }
    return FALSE;
}

}  // namespace

std::optional<std::u16string> AskForText(HWND owner, std::u16string_view title, std::u16string_view prompt,
                                         std::u16string_view proposal)
{
    constexpr uint16_t Button = 0x0080, Edit = 0x0081, Static = 0x0082;
    DialogTemplate t;
    t.Long(DS_MODALFRAME | DS_SETFONT | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU);
    t.Long(0);
    // Must equal the number of Item calls below.
    t.Word(4);  // items
    for (short value : {0, 0, 220, 62})
        t.Word(static_cast<uint16_t>(value));
    t.Word(0);  // no menu
    t.Word(0);  // the system's dialog class
    t.Text(title);
    // Point size and typeface belong here only because DS_SETFONT is set.
    t.Word(8);
    t.Text(u"MS Shell Dlg");
    t.Item(SS_LEFT | SS_NOPREFIX, 7, 7, 206, 10, PromptId, Static, prompt);
    t.Item(ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 7, 20, 206, 13, TextQuestionEditId, Edit, u"");
    t.Item(BS_DEFPUSHBUTTON | WS_TABSTOP, 109, 41, 50, 14, IDOK, Button, u"OK");
    t.Item(BS_PUSHBUTTON | WS_TABSTOP, 163, 41, 50, 14, IDCANCEL, Button, u"Cancel");
    Question question{std::u16string(proposal), {}};
    const INT_PTR answer = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), t.Data(), owner, &QuestionProcedure,
                                                   reinterpret_cast<LPARAM>(&question));
    // Cancel and a dialog that could not be created (0 or -1) both give nullopt, while OK on an
    // empty edit gives an empty string.
    if (answer != IDOK)
        return std::nullopt;
    return question.answer;
}

}  // namespace qimtra
