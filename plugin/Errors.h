// Every numbered error line of the library, in one table. A line reads
// "0101;QimTra.dll;" + text + ", error = " + number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qimtra {

// The values are row positions in the table of Errors.cpp, not the printed numbers noted beside
// them. Inserting or moving an enumerator therefore means doing the same to its row. LeaveRefused
// is position 0 but prints 1.
enum class Erreur : uint8_t {
    LeaveRefused,           // 1
    OpRDonne4,              // 3
    OpRDonne3,              // 4
    OpDpt30,                // 5
    OpKind,                 // 6
    OpRDonne5,              // 7
    OpRDonne8,              // 9
    OpNi,                   // 10
    InfoFloatToStr,         // 11
    EditorFloatToStr,       // 12
    BenchStrToFloat,        // 15
    EqRDonne4,              // 16
    EqRDonne6,              // 17
    EqRDonne7,              // 18
    EqRDonne3,              // 19
    EqDpt30,                // 20
    EqDpt27,                // 21
    EqDpt26,                // 22
    EqDpt41,                // 23
    EqDpt42,                // 24
    EqKind,                 // 30
    // Prints 30 like EqKind before it; the text of the line tells the two apart.
    BenchMathLock,          // 30
    EqRDonne5,              // 31
    EqUt,                   // 32
    EqRDonne8,              // 33
    EqNi,                   // 34
    TopologyExceptTA,       // 36
    TopologyCycMat,         // 37
    MeasureMathLock,        // 38
    // Shares 38 with MeasureMathLock, again with a text of its own.
    MeasureNewton,          // 38
    MeasureFuncCompo,       // 39
    BenchGeneratorHandle,   // 40
    BenchMakeCompo,         // 41
    BenchInitParCompo,      // 42
    BenchTransistorHandle,  // 43
    BenchFloatToStr,        // 44
    BenchMouseFloatToStr,   // 48
    // From here on the errors mostly come in groups, one group per operation, with one enumerator
    // for each library entry that operation needs. The caller hands the fitting one to each
    // DatabaseSession step, so the printed number tells which operation met the missing entry.
    GetCompoLoadDB,         // 50
    GetCompoReadPChar,      // 51
    GetCompoCloseDB,        // 52
    ImagLoadDB,             // 53
    ImagReadNum,            // 54
    ImagCloseDB,            // 55
    DonneLoadDB,            // 56
    DonneReadNum,           // 57
    DonneCloseDB,           // 58
    ChangeLoadDB,           // 59
    ChangeReadNum,          // 60
    ChangeCloseDB,          // 61
    NumChgLoadDB,           // 62
    NumChgReadNum,          // 63
    NumChgCloseDB,          // 64
    InfoLoadDB,             // 65
    InfoReadNum,            // 66
    InfoReadPChar,          // 67
    InfoCloseDB,            // 68
    ValiderLoadDB,          // 69
    ValiderReadPChar,       // 70
    ValiderReadNum,         // 71
    ValiderCloseDB,         // 72
    ShowLoadDB,             // 73
    ShowReadPChar,          // 74
    ShowCloseDB,            // 75
    ExportWriteNum,         // 76
    ExportSaveDB,           // 77
    MakeLoadDB,             // 78
    MakeReadNum,            // 79
    // Must stay last: the static_assert in Errors.cpp takes the table size from it.
    MakeCloseDB,            // 80
};

// One table row. The number is not a unique key, and the text brings its own leading blank where
// the line shows one after the prefix.
struct NumberedError {
    int number;
    std::u16string_view text;
};

// The result refers to the static table, so it can be kept without copying.
const NumberedError& Describe(Erreur error);

// The whole line as it goes to the host.
std::u16string ErrorLine(Erreur error);

// Fixed lines, kept in read-only data and sent with EnvoiFixe.
inline constexpr char16_t ExceptLine[] = u"0101;QimTra.dll;! Except";
inline constexpr char16_t Data25Line[] = u"0101;QimTra.dll;!Error Data[25]=0";
inline constexpr char16_t Data38Line[] = u"0101;QimTra.dll;!Error Data[38]=0";
inline constexpr char16_t Data30Line[] = u"0101;QimTra.dll;!Error Data[30]=0";
inline constexpr char16_t Data41Line[] = u"0101;QimTra.dll;!Error Data[41]=0";
inline constexpr char16_t Data42Line[] = u"0101;QimTra.dll;!Error Data[42]=0";
inline constexpr char16_t BetaFLine[] = u"0101;QimTra.dll;!Error BetaF=0";
inline constexpr char16_t BetaRLine[] = u"0101;QimTra.dll;!Error BetaR=0";

// Prefixes of the two line classes.
inline constexpr char16_t ErrorPrefix[] = u"0101;QimTra.dll;";
// Ends in a blank, unlike ErrorPrefix, so a text appended to it needs none of its own.
inline constexpr char16_t InfoPrefix[] = u"0132;QimTra.dll; ";

}  // namespace qimtra
