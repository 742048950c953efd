// The plug-in's entry for a host that wants the test bench's pictures without a
// user: the real window, on whatever platform the host's application runs
// (offscreen included), activated, started, waited for and grabbed.
#pragma once

#include <cstdint>

#include "model/UtilTrU4.h"
#include "testbench/HostCurves.h"

// Imports record settings->record (from 1) of the database file as the
// selector does, opens the test bench, types the settings that are not NaN
// into its edits (the others keep the window's defaults), runs a whole
// measurement and saves the two charts, as the window places them (561 x 465),
// to `pngFile`. The host must have created its Qt application in this thread.
// False when something failed; the reasons went to the message window.
using QimTraDrawCurvesFn = bool(TabDll* PD, PTPa* Parms, const QimCurvesSettings* settings,
                                const char16_t* pngFile);
