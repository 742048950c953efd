// Operating points of the transistor's DC circuit (the three series
// resistances around the core and the two junctions) under two terminal
// conditions, solved directly on the inner junction voltages with a damped
// Newton iteration. Emitter-referred magnitudes: Vbe, Vce, Vcb are terminal
// voltages, Ib and Ic flow into base and collector, Ie out of the emitter.
#pragma once

#include <optional>

#include "fit/ModelDevice.h"

namespace qimfit {

enum class Quantity { Ib, Ic, Ie, Vbe, Vce, Vcb };

struct Condition {
    Quantity quantity;
    double target;  // A or V
};

struct BiasPoint {
    double vbeInner = 0.0, vbcInner = 0.0;  // Vb'e', Vb'c'
    JunctionCurrents currents;
    double Vbe = 0.0, Vce = 0.0, Vcb = 0.0;  // terminal voltages
    int iterations = 0;
};

// The terminal value of a quantity at inner voltages and currents.
double TerminalValue(const Device& device, Quantity q, double vbeInner, double vbcInner, const JunctionCurrents& i);

// The point at these inner voltages and their currents, with its terminal voltages.
BiasPoint PointAt(const Device& device, double vbeInner, double vbcInner, const JunctionCurrents& i, int iterations);

// The point that meets both conditions, from a start at (vbe0, vbc0); nothing
// when the iteration does not converge.
std::optional<BiasPoint> SolveBias(const Device& device, Condition a, Condition b, double vbe0_V, double vbc0_V);

// The usual measurements, each with a start that suits it.
std::optional<BiasPoint> AtIcVce(const Device& device, double ic_A, double vce_V);      // hFE, Vbe(on), fT
std::optional<BiasPoint> AtIcIb(const Device& device, double ic_A, double ib_A);        // saturation
std::optional<BiasPoint> AtIbVce(const Device& device, double ib_A, double vce_V);      // output curves
std::optional<BiasPoint> OpenBaseAtIc(const Device& device, double ic_A);               // BVceo
std::optional<BiasPoint> OpenEmitterAtVcb(const Device& device, double vcb_V);          // Icbo
std::optional<BiasPoint> OpenEmitterAtIc(const Device& device, double ic_A);            // BVcbo

}  // namespace qimfit
