// The entries every component library exports for the host's simulation: the
// plug-in and the family's generator plug-in ("kp17.dll") alike. Each library
// checks its definitions against these types.
#pragma once

#include <cstdint>
#include <type_traits>

#include "contract/UtilTrU4.h"

// True when the component is ready.
using MakeCompoFn = bool(HostWindow* H, uint16_t i, PTAc* A, TabDll* TBDll, PTPa* Parm, double* Dpt,
                         uint16_t NumLg);
// True on success.
using InitParCompoFn = bool(HostWindow* H, uint16_t i, uint16_t* NumR, PTAc* A, PTRc* R, PTabd PD, uint16_t* Rang,
                            PPTp Parms, uint16_t NumLg, PTPa Parm);
// True on failure; the host keeps its address in the calculation table.
using CalCompoFn = std::remove_pointer_t<TCalCompo>;
