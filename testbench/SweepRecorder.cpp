/*
 * Groups traced points by curve index and queues the sweep's reports so that they can be sent
 * later in the order they arrived.
 */
#include "testbench/SweepRecorder.h"

#include "plugin/Messages.h"

namespace qimtra {

void SweepRecorder::TracePoint(const PointTrace& p)
{
    if (p.curve < 0)
        return;
    // Index 2 on an empty run adds curves 0, 1 and 2, each with this point's ibSet.
    while (run_.curves.size() <= static_cast<size_t>(p.curve))
        run_.curves.push_back({p.ibSet, {}});
    run_.curves[static_cast<size_t>(p.curve)].points.push_back({p.vce, p.ic, p.vbe});
    if (p.typical)
        run_.typical.push_back({p.ibSet, p.ic, p.vbe});
}

void SweepRecorder::SendReports() const
{
    for (const Report& r : reports_) {
        if (r.error)
            ReportError(*r.error);
        else
            SendInformation(r.line);
    }
}

}  // namespace qimtra
