// The figure of a host tool's request (QimTraPlot) and of the bench window's
// "Export chart": the bench swept at each temperature asked, with a spread of
// toleranced sweeps if asked, all at once, then drawn into the file.
#pragma once

#include "contract/HostTools.h"

namespace qimtra {

enum class PlotSource {
    StoredRecord,        // import request.settings.record first, as the selector does
    CurrentTransistor,   // the selected transistor with the editor's working values as they stand
};

// Fills `result` (outcome, counts, reason). True when the file was written.
// Needs the host's Qt application in this thread.
bool Plot(TabDll* PD, PTPa* Parms, const QimPlotRequest& request, QimPlotResult& result, PlotSource source);

}  // namespace qimtra
