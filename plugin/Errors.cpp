/*
 * Turns an error enumerator into the complete line meant for the host. The enumerator's position
 * selects a table row, and ErrorLine joins the common prefix, the row's text and its number. The
 * printed number plays no part in the lookup, so it may have gaps and repeats.
 */
#include "plugin/Errors.h"

#include <array>
#include <string>

namespace qimtra {

namespace {

// Indexed by Erreur; the order is that of the enumeration.
constexpr std::array<NumberedError, 68> kErrors{{
    {1, u" r1<>1"},
    {3, u"RDonne[4]=0"},
    {4, u"RDonne[3]=0"},
    {5, u"HDpt[30]=0"},
    {6, u"RDonne[0]=0"},
    {7, u"RDonne[5]=0"},
    {9, u"RDonne[8]=0"},
    {10, u"Ni=0"},
    {11, u"FloatToStrQim=nil"},
    {12, u"FloatToStrQim=nil"},
    {15, u"StrQimToFloat=nil"},
    {16, u"RDonne[4]=0"},
    {17, u"RDonne[6]=0"},
    {18, u"RDonne[7]=0"},
    {19, u"RDonne[3]=0"},
    {20, u"Dpt[30]=0"},
    {21, u"Dpt[27]=0"},
    {22, u"Dpt[26]=0"},
    {23, u"Dpt{41]=0"},
    {24, u"Dpt[42]=0"},
    {30, u"RDonne[0]<>2"},
    {30, u" MathLock=nil"},
    {31, u"RDonne[5]=0"},
    {32, u"Ut=0"},
    {33, u"RDonne[8]=0"},
    {34, u"Ni=0"},
    {36, u"Except TA"},
    {37, u"CycMat=nil"},
    {38, u"MathLock=nil"},
    {38, u"Newton=nil"},
    {39, u"FuncCompo=nil"},
    {40, u"Handle=0"},
    {41, u"MakeCompo=nil"},
    {42, u"InitParCompo=nil"},
    {43, u"Handle=0"},
    {44, u"FloatToStrQim=nil"},
    {48, u"FloatToStrQim=nil"},
    {50, u" LoadDB=nil"},
    {51, u" ReadPCharDB=nil"},
    {52, u" CloseDB=nil"},
    {53, u" LoadDB=nil"},
    {54, u" ReadNumDB=nil"},
    {55, u" CloseDB=nil"},
    {56, u" LoadDB=nil"},
    {57, u" ReadNumDB=nil"},
    {58, u" CloseDB=nil"},
    {59, u" LoadDB=nil"},
    {60, u" ReadNumDB=nil"},
    {61, u" CloseDB=nil"},
    {62, u" LoadDB=nil"},
    {63, u" ReadNumDB=nil"},
    {64, u" CloseDB=nil"},
    {65, u" LoadDB=nil"},
    {66, u" ReadNumDB=nil"},
    {67, u" ReadPCharDB=nil"},
    {68, u" CloseDB=nil"},
    {69, u" LoadDB=nil"},
    {70, u" ReadPCharDB=nil"},
    {71, u" ReadNumDB=nil"},
    {72, u" CloseDB=nil"},
    {73, u" LoadDB=nil"},
    {74, u" ReadPCharDB=nil"},
    {75, u" CloseDB=nil"},
    {76, u" WriteNumDB=nil"},
    {77, u" SaveDB=nil"},
    {78, u" LoadDB=nil"},
    {79, u" ReadNumDB=nil"},
    {80, u" CloseDB=nil"},
}};
// Compares the count only: two swapped rows would still compile and give each other's text. A new
// row must go at the same position as its enumerator.
static_assert(static_cast<size_t>(Erreur::MakeCloseDB) + 1 == kErrors.size(),
              "one table entry per error");

}  // namespace

const NumberedError& Describe(Erreur error)
{
    // Throws std::out_of_range for a value cast from outside the enumeration. The reference stays
    // valid, as the table is static.
    return kErrors.at(static_cast<size_t>(error));
}

std::u16string ErrorLine(Erreur error)
{
    // For MakeLoadDB the result is "0101;QimTra.dll; LoadDB=nil, error = 78"; the blank before
    // LoadDB comes from the row's text.
    const NumberedError& entry = Describe(error);
    std::u16string line(ErrorPrefix);
    line += entry.text;
    line += u", error = ";
    // Digits and a minus sign are ASCII, so widening each char gives the right UTF-16 unit.
    for (char c : std::to_string(entry.number))
        line.push_back(static_cast<char16_t>(c));
    return line;
}

}  // namespace qimtra
