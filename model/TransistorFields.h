// The numeric fields of a stored transistor: one table that the record checks,
// the documentation, qimhost's output and the editor's labels all read.
#pragma once

#include <array>
#include <string_view>

#include "contract/RecordFields.h"

namespace qimtra {

// The rows below fill this by position. The last three members share one type, so a unit and a
// meaning written in the wrong order would still compile; only the index and the name are checked
// further down.
struct TransistorField {
    // Repeats the row's own position in the table, which lets the compiler verify the order.
    int index;
    std::string_view name;     // the editor's label or the model's name; "" when none
    // Empty for the type code and for pure numbers such as exponents and emission coefficients.
    std::string_view unit;     // SI unit
    // Descriptive text only: a note such as "0 = no check" is carried out by the code that tests
    // the limit, not by this table.
    std::string_view meaning;
};



// The position of a row is the field's index in the stored record, so rows can't be reordered for
// readability: LB stands at 16, far from LE at 3 and LC at 6. The texts are views of string
// literals, which live as long as the program, so readers may keep them.
inline constexpr std::array<TransistorField, TransistorFieldCount> TransistorFieldTable{{
    {0, "type", "", "1 = NPN, 2 = PNP"},
    {1, "DN", "m2/s", "diffusion constant of the minority carriers in the base"},
    {2, "NB", "1/m3", "base doping"},
    {3, "LE", "m", "diffusion length in the emitter"},
    {4, "WB", "m", "base width"},
    {5, "DP", "m2/s", "diffusion constant of the minority carriers in emitter and collector"},
    {6, "LC", "m", "diffusion length in the collector"},
    {7, "WE", "m", "emitter width"},
    {8, "NE", "1/m3", "emitter doping"},
    {9, "NC", "1/m3", "collector doping"},
    {10, "TauE", "s", "minority-carrier lifetime on the emitter side"},
    {11, "TauC", "s", "minority-carrier lifetime on the collector side"},
    {12, "CEx", "F", "base-emitter constant added capacitance"},
    {13, "CCx", "F", "base-collector constant added capacitance"},
    {14, "CjE0", "F", "base-emitter zero-bias junction capacitance"},
    {15, "CjC0", "F", "base-collector zero-bias junction capacitance"},
    {16, "LB", "m", "diffusion length in the base"},
    {17, "Wc", "m", "collector width"},
    {18, "RC", "Ohm", "collector series resistance"},
    {19, "RE", "Ohm", "emitter series resistance"},
    {20, "RB", "Ohm", "base series resistance"},
    {21, "VCB", "V", "collector-base breakdown voltage"},
    {22, "NBV", "", "exponent of the breakdown multiplication"},
    {23, "TMax", "degC", "largest component temperature; 0 = no check"},
    {24, "RTh", "degC/W", "thermal resistance to ambient"},
    {25, "NCL", "", "emission coefficient of the base-collector leakage term"},
    {26, "UA", "V", "Early voltage dividing the base-collector voltage"},
    {27, "UB", "V", "Early voltage dividing the base-emitter voltage"},
    {28, "M", "", "grading exponent of the junction capacitances"},
    {29, "S", "m2", "junction area"},
    {30, "N", "", "emission coefficient of the junctions"},
    {31, "IcMax", "A", "largest collector current; 0 = no check"},
    {32, "VbcMax", "V", "largest base-collector junction voltage; 0 = no check"},
    {33, "VceMax", "V", "largest collector-emitter voltage; 0 = no check"},
    {34, "VbeMax", "V", "largest base-emitter junction voltage; 0 = no check"},
    {35, "PMax", "W", "largest dissipated power; 0 = no check"},
    {36, "NiC", "1/(m3 K1.5)", "constant of the intrinsic concentration"},
    {37, "Eg", "eV", "band gap"},
    {38, "NEL", "", "emission coefficient of the base-emitter leakage term"},
    {39, "ISE", "A", "saturation current of the base-emitter leakage term"},
    {40, "ISC", "A", "saturation current of the base-collector leakage term"},
    {41, "IKF", "A", "knee current of the base-emitter exponential"},
    {42, "IKR", "A", "knee current of the base-collector exponential"},
}};

// Runs entirely at compile time. Too many rows already fail to compile, but too few would leave
// zero-filled ones at the end; their index 0 differs from their position, so this check stops them
// too.
static_assert([] {
    // With the rows of 18 and 19 exchanged, k = 18 meets index 19 and the build fails.
    for (int k = 0; k < TransistorFieldCount; ++k)
        if (TransistorFieldTable[k].index != k)
            return false;
    return true;
}());
// From here on each Field constant is tied to its row by name. The index check can't see a
// constant with the wrong number, or two names exchanged between rows; these can. A new field
// needs its own line here, as nothing else demands one.
static_assert(TransistorFieldTable[Field::Type].name == "type");
static_assert(TransistorFieldTable[Field::DN].name == "DN");
static_assert(TransistorFieldTable[Field::NB].name == "NB");
static_assert(TransistorFieldTable[Field::LE].name == "LE");
static_assert(TransistorFieldTable[Field::WB].name == "WB");
static_assert(TransistorFieldTable[Field::DP].name == "DP");
static_assert(TransistorFieldTable[Field::LC].name == "LC");
static_assert(TransistorFieldTable[Field::WE].name == "WE");
static_assert(TransistorFieldTable[Field::NE].name == "NE");
static_assert(TransistorFieldTable[Field::NC].name == "NC");
static_assert(TransistorFieldTable[Field::TauE].name == "TauE");
static_assert(TransistorFieldTable[Field::TauC].name == "TauC");
static_assert(TransistorFieldTable[Field::CEx].name == "CEx");
static_assert(TransistorFieldTable[Field::CCx].name == "CCx");
static_assert(TransistorFieldTable[Field::CjE0].name == "CjE0");
static_assert(TransistorFieldTable[Field::CjC0].name == "CjC0");
static_assert(TransistorFieldTable[Field::LB].name == "LB");
// The comparison is exact, including case: "Wc" is not "WC".
static_assert(TransistorFieldTable[Field::Wc].name == "Wc");
static_assert(TransistorFieldTable[Field::RC].name == "RC");
static_assert(TransistorFieldTable[Field::RE].name == "RE");
static_assert(TransistorFieldTable[Field::RB].name == "RB");
static_assert(TransistorFieldTable[Field::VCB].name == "VCB");
static_assert(TransistorFieldTable[Field::NBV].name == "NBV");
// EndOfPoint compares this with Ta + P x RTh. With Ta = 25, P = 2 W and RTh = 50 the temperature
// is 125, so a TMax of 120 adds a message while one of 125 does not.
static_assert(TransistorFieldTable[Field::TMax].name == "TMax");
// The failure text in EndOfPoint spells this field as Dpt[24], so that text must follow if the
// index ever changes.
static_assert(TransistorFieldTable[Field::RTh].name == "RTh");
// The two leakage coefficients are not neighbours: this one is at 25, NEL at 38.
static_assert(TransistorFieldTable[Field::NCL].name == "NCL");
static_assert(TransistorFieldTable[Field::UA].name == "UA");
static_assert(TransistorFieldTable[Field::UB].name == "UB");
static_assert(TransistorFieldTable[Field::M].name == "M");
static_assert(TransistorFieldTable[Field::S].name == "S");
static_assert(TransistorFieldTable[Field::N].name == "N");
// Compared with the magnitude of the core's current, so one positive limit serves both directions.
static_assert(TransistorFieldTable[Field::IcMax].name == "IcMax");
// EndOfPoint takes a junction's voltage limit from the line's RDonne slot, not from the record by
// this constant.
static_assert(TransistorFieldTable[Field::VbcMax].name == "VbcMax");
static_assert(TransistorFieldTable[Field::VceMax].name == "VceMax");
static_assert(TransistorFieldTable[Field::VbeMax].name == "VbeMax");
// Compared with |V x current|: -5 V at 0.4 A counts as 2 W.
static_assert(TransistorFieldTable[Field::PMax].name == "PMax");
// The K1.5 in the unit cancels against the TK^1.5 in IntrinsicConcentration, leaving 1/m3.
static_assert(TransistorFieldTable[Field::NiC].name == "NiC");
static_assert(TransistorFieldTable[Field::Eg].name == "Eg");
static_assert(TransistorFieldTable[Field::NEL].name == "NEL");
static_assert(TransistorFieldTable[Field::ISE].name == "ISE");
static_assert(TransistorFieldTable[Field::ISC].name == "ISC");
static_assert(TransistorFieldTable[Field::IKF].name == "IKF");
static_assert(TransistorFieldTable[Field::IKR].name == "IKR");

}  // namespace qimtra
