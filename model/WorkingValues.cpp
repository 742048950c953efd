/*
 * Converts between a record's numeric fields and the editor's array of working values, with
 * TransportValues as the form in between. Both directions follow WorkingValueTable, so the order
 * of values and the choice of fields are set there alone. Import replaces zero dopings and
 * constants by defaults; export turns concentrations back into dopings and writes only after every
 * result has been checked.
 */
#include "model/WorkingValues.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "model/Derivation.h"
#include "model/TransistorFields.h"

namespace qimtra {

double RecordNiConstant(const double* fields) { return fields[Field::NiC] == 0 ? DefaultNiConstant : fields[Field::NiC]; }
double RecordBandGap(const double* fields)
{
    return fields[Field::Eg] == 0 ? DefaultBandGap : fields[Field::Eg];
}

double RecordNi300(const double* fields)
{
    return IntrinsicConcentration300(RecordNiConstant(fields), RecordBandGap(fields));
}

TransportValues TransportOf(const EditorValues& ParEd)
{
    // The table's member pointers pick the target, so v gets its values by meaning, whatever the
    // order of its members.
    TransportValues v{};
    for (int k = 0; k < WorkingValueCount; ++k)
        v.*WorkingValueTable[k].transport = ParEd[k];
    return v;
}

EditorValues WorkingValuesOf(const TransportValues& v)
{
    EditorValues ParEd{};
    for (int k = 0; k < WorkingValueCount; ++k)
        ParEd[k] = v.*WorkingValueTable[k].transport;
    return ParEd;
}

// Inverts concentration = ni^2 / doping: with ni2 = 1e32, a concentration of 1e9 gives a doping of
// 1e23.
Dopings DopingsOf(const TransportValues& v, double ni2) { return {ni2 / v.NB0, ni2 / v.PE0, ni2 / v.PC0}; }

void RecordToWorkingValues(const double* fields, EditorValues& ParEd)
{
    // The record's own reading, with a zero doping taken as the default one.
    double read[SelectorFieldCount];
    // Works on a copy so that the defaults never reach the caller's record; fields must hold at
    // least SelectorFieldCount values.
    std::copy_n(fields, SelectorFieldCount, read);
    for (const WorkingValueSource& source : WorkingValueTable)
        if (source.concentration && read[source.field] == 0)
            read[source.field] = DefaultDoping;
    ParEd = WorkingValuesOf(TransportFromRecord(read, RecordNi300(fields)));
}

bool WorkingValuesToRecord(const EditorValues& ParEd, double* fields)
{
    const double C = RecordNiConstant(fields);
    const double Eg = RecordBandGap(fields);
    const double ni = IntrinsicConcentration300(C, Eg);
    const double ni2 = ni * ni;
    const TransportValues v = TransportOf(ParEd);
    std::pair<int, double> stored[WorkingValueCount + 2];
    for (int k = 0; k < WorkingValueCount; ++k) {
        const WorkingValueSource& source = WorkingValueTable[k];
        const double value = v.*source.transport;
        // A zero concentration yields infinity here, which the check below catches.
        stored[k] = {source.field, source.concentration ? ni2 / value : value};
    }
    stored[WorkingValueCount] = {Field::NiC, C};
    stored[WorkingValueCount + 1] = {Field::Eg, Eg};
    // A separate pass before the first write, so that a failure cannot leave the record half
    // updated.
    for (const auto& [field, value] : stored)
        if (!std::isfinite(value))
            return false;
    for (const auto& [field, value] : stored)
        fields[field] = value;
    return true;
}

}  // namespace qimtra
