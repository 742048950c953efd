// Text for the host to print or show: the listing of the component kind and
// the one-line summary of a placed transistor.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "model/Derivation.h"
#include "contract/SharedArray.h"
#include "plugin/DatabaseLibrary.h"
#include "plugin/Description.h"
#include "plugin/Errors.h"
#include "plugin/ExportGuard.h"
#include "contract/PluginExports.h"
#include "plugin/GeneralNumber.h"
#include "plugin/Identity.h"
#include "plugin/ListingCache.h"
#include "plugin/MathLibrary.h"
#include "plugin/Messages.h"
#include "plugin/ModuleState.h"
#include "plugin/StoredRecord.h"
#include "platform/Lock.h"
#include "platform/Text.h"

using namespace qimtra;

namespace {

constexpr int32_t kListingCapacity = 300000;
constexpr int32_t kLinesPerPage = 60;
constexpr double kPageStart = -1.0;
constexpr double kWithinPage = 1.0e37;

// The print lines: the heading, then one stored transistor's name per line.
// Items are ";"-terminated; an unterminated tail (a listing cut at its
// capacity) is no item.
std::vector<std::u16string> PrintLines(std::u16string_view listing)
{
    std::vector<std::u16string> lines;
    for (const std::u16string& entry : platform::TerminatedItems(listing)) {
        std::u16string_view item = entry;
        if (!item.empty())
            item.remove_prefix(1);  // the code letter
        if (lines.empty())
            lines.push_back(u"Components QimTra: " + std::u16string(item) + u":");
        else
            lines.emplace_back(item);
    }
    if (lines.empty())
        lines.push_back(u"Components QimTra: :");
    return lines;
}

void ReportCut(const ListedRecords& listed)
{
    const bool full = listed.listed < std::min(listed.stored, MaxListedRecords);
    std::u16string line(ErrorPrefix);
    line += u"PrintCompo: the listing holds " + platform::FromUtf8(std::to_string(listed.listed)) + u" of " +
            platform::FromUtf8(std::to_string(listed.stored)) + u" stored transistors (";
    line += full ? platform::FromUtf8(std::to_string(kListingCapacity)) + u" characters"
                 : u"a placed component can name no more than " +
                       platform::FromUtf8(std::to_string(MaxListedRecords));
    line += u"); the rest is not printed";
    EnvoiErreur(line);
}

// The print lines of the listing, made once per listing of the file: the host
// asks for every line in turn, and the list is kept while the file is the same.
struct PrintListing {
    uint64_t generation = 0;  // of the kept listing they were made from; 0: none
    ListedRecords listed;
    std::vector<std::u16string> lines;
};

// What one PrintCompo call needs of the print lines: the counts, the number of
// lines and the text of line `line` (empty past the end).
struct PrintLineOf {
    ListedRecords listed;
    int64_t count = 0;
    std::u16string text;
};

PrintLineOf LineToPrint(int32_t line)
{
    static PrintListing printed;
    platform::LockGuard lock(LibraryLock());
    const KeptListing* kept = ValidListing(CurrentLanguage());
    if (kept == nullptr || kept->generation != printed.generation) {
        std::vector<char16_t> listing(kListingCapacity, u'\0');
        printed.listed = ListStoredTransistors(listing.data(), kListingCapacity, CurrentLanguage(), false);
        printed.lines = PrintLines(platform::FieldText(listing.data(), listing.size()));
        printed.generation = printed.listed.generation;
    }
    PrintLineOf out{printed.listed, static_cast<int64_t>(printed.lines.size()), {}};
    if (line >= 0 && line < out.count)
        out.text = printed.lines[static_cast<size_t>(line)];
    return out;
}

std::u16string IdentityLine()
{
    std::string line;
    for (std::string_view part : {IdModuleName, IdAuthor, IdVersion, IdWebAddress, IdDescription}) {
        if (!line.empty())
            line += ' ';
        line += part;
    }
    return platform::FromUtf8(line);
}

}  // namespace

QIM_EXPORT bool PrintCompo(uint64_t, char16_t* Buffer, int32_t Size, int32_t Line, uint16_t NumLg, uint64_t,
                           double* PosX, double* PosY, bool* Fin)
{
    return GuardExport(u"PrintCompo", false, [&] {
        SetCurrentLanguage(NumLg);
        if (Line < 0) {
            // No line comes before the first: nothing to print here.
            if (Fin != nullptr)
                *Fin = true;
            return false;
        }
        const PrintLineOf printed = LineToPrint(Line);
        const ListedRecords& listed = printed.listed;
        const int64_t count = printed.count;
        // Said once, with the first line: the host asks for every line in turn.
        if (Line == 0 && listed.listed < listed.stored)
            ReportCut(listed);

        if (Line > count) {
            if (Fin != nullptr)
                *Fin = true;
            return false;
        }
        double x = 0.0;
        if (Line < count) {
            platform::CopyBounded(Buffer, Size, printed.text);
            x = Line % kLinesPerPage == 0 ? kPageStart : kWithinPage;
        } else {
            platform::CopyBounded(Buffer, Size, IdentityLine());
        }
        if (PosX != nullptr)
            *PosX = x;
        if (PosY != nullptr)
            *PosY = -1.0;
        if (Fin != nullptr)
            *Fin = false;
        return false;
    });
}

QIM_EXPORT void InfoCompo(HostWindow*, uint16_t i, uint16_t, PTAc* A, TabDll*, PTPa*, char16_t* Buffer,
                          int32_t Size, uint16_t NumLg)
{
    GuardExport(u"InfoCompo", [&] {
        platform::LockGuard lock(LibraryLock());
        auto* format = MathEntry<FloatToStrQimFn>("FloatToStrQim");
        if (format == nullptr) {
            ReportError(Erreur::InfoFloatToStr);
            return;
        }
        SetCurrentLanguage(NumLg);
        const AComposant& component = SharedArray<AComposant>::At(A == nullptr ? nullptr : *A, i);
        const int64_t record = int64_t{component.RNumCompo} + 1;

        const std::optional<StoredTransistor> stored = ReadStoredTransistor(
            record, {Erreur::InfoLoadDB, Erreur::InfoReadNum, Erreur::InfoCloseDB}, Erreur::InfoReadPChar);
        if (!stored || !stored->closed)
            return;
        const StoredFields& fields = stored->fields;
        const std::u16string& name = stored->name;
        const std::optional<DerivedValues> derived = DeriveStored(fields);
        if (!derived)
            return;
        std::u16string summary = IsNpn(fields[Field::Type]) ? u"NPN " : u"PNP ";
        summary += ListedName(std::u16string_view(name).substr(0, 255));
        summary += u";Is0=";
        summary += FormatQim(format, derived->IS0);
        summary += u"A;BF=";
        summary += GeneralDecimal(derived->BetaF);
        summary += u";BR=";
        summary += GeneralDecimal(derived->BetaR);
        summary += u";";
        platform::CopyBounded(Buffer, Size, summary);
    });
}
