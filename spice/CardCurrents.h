// The card's DC currents, in the model's units: the card's emission
// coefficients and band gap are scaled so that its exponentials equal the
// model's, so here they are written with the model's n and Ut.
#pragma once

#include "spice/DeviceAtTemperature.h"

namespace qimspice {

// The card's currents with its Early term left out (q1 = 1).
TerminalCurrents CardCurrentsWithoutEarly(const SpiceDevice& d, const Temperature& t, double Vbe_V, double Vbc_V);

// The card's collector current is A / q1 - B: A is the transport current
// divided by the high-injection term alone, B the collector's share of the
// base-collector diode and leakage currents.
struct CardTerms {
    double A_A, B_A;
    double forward_A;  // IS (e^(Vbe/nUt) - 1) over the high-injection term: TF times its derivative is Cde at q1 = 1
};
CardTerms CardTermsAt(const SpiceDevice& d, const Temperature& t, double Vbe_V, double Vbc_V);

}  // namespace qimspice
