// The operating-point report CalOpera: the linear element that stands for a
// line at the voltages a simulation reached.
#pragma once

#include <cstdint>

#include "model/LineResolution.h"
#include "contract/UtilTrU4.h"

namespace qimtra {

// Forward and zero bias are evaluated at this voltage.
inline constexpr double NominalForward_V = 0.9;
// Smallest magnitude of a junction's equivalent resistance.
inline constexpr double SmallestResistance_Ohm = 0.01;

// The result record before the component writes it: zeros, the two Integer fields -1.
void InitialiseOpera(TOpera& Res);

// The worker: writes ROpera (junction, core) or COpera (capacitance) of Res.
// False on success; true when a guard failed or the arithmetic faulted, after
// the line has gone to the host, with Res left as it was.
bool CalOperaTr(const ResolvedLine& line, TOpera& Res);

// CalOpera's work for line i of the caller's arrays: resets *Res, then fills it
// through CalOperaTr. True on failure, which has been reported.
bool OperatingPoint(PTAc* A, PTRc* R, TI* Vm, int32_t i, TOpera* Res, int32_t i1, TI* Par2);

}  // namespace qimtra
