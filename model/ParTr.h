// The model quantities of one transistor for one simulation: the physical data
// after the user's tolerances. Derived by CalParTr, carried into the lines by
// InitParTr.
#pragma once

namespace qimtra {

struct ParTr {
    double ni;                // intrinsic concentration at 300 K
    double NB, NE, NC;        // base, emitter and collector dopings
    double NB0, PE0, PC0;     // equilibrium minority-carrier concentrations
    double DN, DP, LE, WB, LC, WE, LB, Wc, S;  // transport and geometry values used
    double BetaF, BetaR;      // current gains, after their tolerances
    double IS0;               // transport saturation current in A, after its tolerance
    double VCB;               // collector-base breakdown voltage in V, after its tolerance
    double CEx, CCx;          // constant added capacitances in F (B-E, B-C), after the C tolerance
    double CjE0, CjC0;        // zero-bias junction capacitances in F (B-E, B-C), after the C tolerance
};

}  // namespace qimtra
