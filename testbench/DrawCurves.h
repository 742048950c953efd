// The plug-in's entry for a host that wants the test bench's pictures without a
// user: the real window, on whatever platform the host's application runs
// (offscreen included), activated, started, waited for and grabbed.
#pragma once

#include <cstdint>

#include "model/UtilTrU4.h"

// Imports record `record` (from 1) of the database file as the selector does,
// opens the test bench, runs a whole measurement with its default settings and
// saves the two charts, as the window places them (561 x 465), to `pngFile`.
// The host must have created its Qt application in this thread. False when
// something failed; the reasons went to the message window.
using QimTraDrawCurvesFn = bool(TabDll* PD, PTPa* Parms, int32_t record, const char16_t* pngFile);
