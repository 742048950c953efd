/*
 * Grows the curve list as points arrive and replays the kept reports without clearing them, so a
 * second SendReports would send them again.
 */
#include "testbench/SweepRecorder.h"

#include "plugin/Messages.h"

namespace qimtra {

void SweepRecorder::TracePoint(const PointTrace& p)
{
    if (p.curve < 0)
        return;
    // If curve 2 comes first, entries 0 to 2 are created, all with this point's ibSet.
    while (run_.curves.size() <= static_cast<size_t>(p.curve))
        run_.curves.push_back({p.ibSet, {}});
    // The figure's curves at the pins, in forward operation's sense.
    const PinValues& at = p.pins;
    run_.curves[static_cast<size_t>(p.curve)].points.push_back({at.sense * at.vce, at.sense * at.ic, at.sense * at.vbe});
    if (p.atVceTyp)
        run_.typical.push_back({p.ibSet, p.atVceTyp->sense * p.atVceTyp->ic, p.atVceTyp->sense * p.atVceTyp->vbe});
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
