// The transistor's gains and transport saturation current from its physical
// construction data: one set of formulas for component creation, the model
// and the parameter editor.
#pragma once

#include <optional>

#include "model/PhysicalConstants.h"

namespace qimtra {

// Intrinsic concentration at 300 K: constant * 300^1.5 * exp(-Eg q / (2 k 300)).
double IntrinsicConcentration300(double constant, double bandGapEv);

// The transport and geometry values with the three equilibrium minority-carrier
// concentrations, in the editor's order of use.
struct TransportValues {
    double DN, DP, LE, WB, LC, WE, LB, Wc, S;
    double NB0, PE0, PC0;
};

// Denominators 1/BetaF and 1/BetaR, and IS0 itself; plain arithmetic, the
// caller decides how faults are caught.
double InverseForwardGain(const TransportValues& v);
double InverseReverseGain(const TransportValues& v);
double SaturationCurrent(const TransportValues& v);

struct DerivedValues {
    double BetaF;
    double BetaR;
    double IS0;
};

// The values of a stored record (fields 0..42 in SI units) at 300 K, without
// tolerances; nothing when the arithmetic faults.
std::optional<DerivedValues> DeriveFromRecord(const double* fields);

// The transport values of a stored record, with ni at 300 K.
TransportValues TransportFromRecord(const double* fields, double ni);

}  // namespace qimtra
