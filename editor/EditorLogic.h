// The parameter editor's arithmetic, without a window: the track-bar law, the
// three derived results with their validity, the bar positions and the text
// of a working value.
#pragma once

#include <array>
#include <string>

#include "model/WorkingValues.h"

namespace qimtra {

// The editor's rows from top to bottom: the ParEd index each shows.
inline constexpr std::array<int, WorkingValueCount> RowOrder{iDN, iNB0, iLE, iWB, iDP, iLC,
                                                         iWE, iPE0, iPC0, iLB, iWc, iS};
// The order in which a reset brings the track bars back to 50 (by ParEd index):
// DN, DP, LB, LC, LE, NB0, PC0, PE0, S, WB, WE, Wc.
inline constexpr std::array<int, WorkingValueCount> ResetOrder{iDN, iDP, iLB, iLC, iLE, iNB0,
                                                         iPC0, iPE0, iS, iWB, iWE, iWc};

inline constexpr int CentrePosition = 50;

// One track bar: reference x position / 50, the product formed first.
double SliderValue(double reference, int position);

// The three results of the working values, each with its validity (a fault in
// its arithmetic makes it 0 and invalid; a NaN gain is 0 but stays valid).
struct EditorResults {
    double BetaF = 0, BetaR = 0, IS0 = 0;
    bool BetaFValid = false, BetaRValid = false, IS0Valid = false;
};
EditorResults ComputeResults(const EditorValues& ParEd);

// Bar positions from 0 to 1000: BetaF linear (full at 1000), BetaR 100 per decade
// from 1e-3, IS0 100 per decade from 1e-12 A. Values beyond the range, infinite
// or not a number land at the nearer end (a NaN at 0).
int PositionBetaF(double BetaF);
int PositionBetaR(double BetaR);
int PositionIS0(double IS0);
inline constexpr int BarPositionMax = 1000;

// "0.00e+00" with the decimal separator of the current format settings.
std::u16string ValueText(double value);

}  // namespace qimtra
