// A placed transistor as the SPICE writers see it: the values its eight
// equivalent-circuit lines and its data block carry, gathered once, in SI
// units, so that the card, the subcircuit and the Early fit read one record.
#pragma once

#include <string>

#include "contract/UtilTrU4.h"

namespace qimspice {

// One junction line with its capacitance line.
struct JunctionValues {
    double IS_A;        // saturation current of the diffusion term, at 300 K
    double n;           // its emission coefficient
    double gain;        // the current gain that divides IS
    double ISleak_A;    // saturation current of the leakage term, at 300 K
    double nLeak;       // its emission coefficient
    double BV_V;        // breakdown voltage; 0 on the base-emitter junction
    double NBV;         // exponent of the avalanche multiplication
    double m;           // grading exponent of the depletion capacitance
    double chargeFactor;  // stored-charge factor of the diffusion capacitance
    double Cj0_F;       // zero-bias depletion capacitance
    double Cx_F;        // constant added capacitance
    double nCap;        // emission coefficient of the diffusion capacitance
    double dopingProduct;  // product of the junction's two dopings
};

// Where the bench's default sweep runs, for the fit of the card.
struct BenchRange {
    double vceMax_V;  // full-scale Vce, end of every curve
    double icMax_A;   // full-scale Ic
    double ibMax_A;   // largest base current
    double ibStep_A;  // step between curves
};

struct SpiceDevice {
    int32_t record = 0;  // from 1
    std::string name;    // the record's name, UTF-8
    std::string text;    // the record's description, UTF-8
    bool npn = true;
    // The transport core (data block entries).
    double IS_A = 0;         // Dpt[45]
    double n = 1;            // Dpt[30]
    double VEarlyBc_V = 0;   // Dpt[26], divides Vbc
    double VEarlyBe_V = 0;   // Dpt[27], divides Vbe
    double IKneeBe_A = 0;    // Dpt[41]
    double IKneeBc_A = 0;    // Dpt[42]
    JunctionValues be{}, bc{};
    double RC_Ohm = 0, RE_Ohm = 0, RB_Ohm = 0;
    double Eg_eV = 0;        // band gap, Dpt[37]
    double NiConstant = 0;   // constant of the intrinsic concentration, Dpt[36]
    double RTh_K_per_W = 0;  // thermal resistance, Dpt[24]: self-heating, which no form carries
    BenchRange bench{};
};

// The device of a placed transistor from its data block (46 entries) and the
// eight lines that InitParTr entered for it, with the bench's defaults.
SpiceDevice DeviceFromLines(const double* Dpt, const RComposant* lines, const BenchRange& bench);

}  // namespace qimspice
