// The numeric fields of a stored transistor: one table that the record checks,
// the documentation, qimhost's output and the editor's labels all read.
#pragma once

#include <array>
#include <string_view>

namespace qimtra {

struct TransistorField {
    int index;
    std::string_view name;     // the editor's label or the model's name; "" when none
    std::string_view unit;     // SI unit
    std::string_view meaning;
    bool mustNotBeZero;        // checked when a transistor is placed
};

inline constexpr int NombreChamps = 43;

inline constexpr std::array<TransistorField, NombreChamps> ChampsTransistor{{
    {0, "type", "", "1 = NPN, 2 = PNP", false},
    {1, "DN", "m2/s", "diffusion constant of the minority carriers in the base", false},
    {2, "NB", "1/m3", "base doping", false},
    {3, "LE", "m", "diffusion length in the emitter", false},
    {4, "WB", "m", "base width", false},
    {5, "DP", "m2/s", "diffusion constant of the minority carriers in emitter and collector", false},
    {6, "LC", "m", "diffusion length in the collector", false},
    {7, "WE", "m", "emitter width", false},
    {8, "NE", "1/m3", "emitter doping", false},
    {9, "NC", "1/m3", "collector doping", false},
    {10, "TauE", "s", "minority-carrier lifetime on the emitter side", false},
    {11, "TauC", "s", "minority-carrier lifetime on the collector side", false},
    {12, "CEx", "F", "base-emitter constant added capacitance", false},
    {13, "CCx", "F", "base-collector constant added capacitance", false},
    {14, "CjE0", "F", "base-emitter zero-bias junction capacitance", false},
    {15, "CjC0", "F", "base-collector zero-bias junction capacitance", false},
    {16, "LB", "m", "diffusion length in the base", false},
    {17, "Wc", "m", "collector width", false},
    {18, "RC", "Ohm", "collector series resistance", false},
    {19, "RE", "Ohm", "emitter series resistance", false},
    {20, "RB", "Ohm", "base series resistance", false},
    {21, "VCB", "V", "collector-base breakdown voltage", false},
    {22, "NBV", "", "exponent of the breakdown multiplication", false},
    {23, "TMax", "degC", "largest component temperature; 0 = no check", false},
    {24, "RTh", "degC/W", "thermal resistance to ambient", false},
    {25, "NCL", "", "emission coefficient of the base-collector leakage term", true},
    {26, "UA", "V", "Early voltage dividing the base-collector voltage", false},
    {27, "UB", "V", "Early voltage dividing the base-emitter voltage", false},
    {28, "M", "", "grading exponent of the junction capacitances", false},
    {29, "S", "m2", "junction area", false},
    {30, "N", "", "emission coefficient of the junctions", true},
    {31, "IcMax", "A", "largest collector current; 0 = no check", false},
    {32, "VbcMax", "V", "largest base-collector junction voltage; 0 = no check", false},
    {33, "VceMax", "V", "largest collector-emitter voltage; 0 = no check", false},
    {34, "VbeMax", "V", "largest base-emitter junction voltage; 0 = no check", false},
    {35, "PMax", "W", "largest dissipated power; 0 = no check", false},
    {36, "NiC", "1/(m3 K1.5)", "constant of the intrinsic concentration", false},
    {37, "Eg", "eV", "band gap", false},
    {38, "NEL", "", "emission coefficient of the base-emitter leakage term", true},
    {39, "ISE", "A", "saturation current of the base-emitter leakage term", false},
    {40, "ISC", "A", "saturation current of the base-collector leakage term", false},
    {41, "IKF", "A", "knee current of the base-emitter exponential", true},
    {42, "IKR", "A", "knee current of the base-collector exponential", true},
}};

static_assert([] {
    for (int k = 0; k < NombreChamps; ++k)
        if (ChampsTransistor[k].index != k)
            return false;
    return true;
}());

}  // namespace qimtra
