// The settings of a bench run for a host tool: those the host gave, and for
// the others the window's defaults as the window shows them and reads them
// back, so that a host run and a window run agree.
#pragma once

#include <cstdint>

#include "contract/HostTools.h"
#include "testbench/TestBench.h"

namespace qimtra {

// The settings asked for, each NaN replaced by the default as the window shows it.
BenchSettings SettingsOrDefaults(const QimCurvesSettings& asked, const BenchSettings& defaults);

// The same settings in the host's layout.
QimCurvesSettings AsHostSettings(int32_t record, const BenchSettings& settings);

}  // namespace qimtra
