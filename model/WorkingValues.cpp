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
    TransportValues v{};
    v.DN = ParEd[iDN];
    v.NB0 = ParEd[iNB0];
    v.LE = ParEd[iLE];
    v.DP = ParEd[iDP];
    v.PE0 = ParEd[iPE0];
    v.WB = ParEd[iWB];
    v.WE = ParEd[iWE];
    v.LC = ParEd[iLC];
    v.PC0 = ParEd[iPC0];
    v.LB = ParEd[iLB];
    v.Wc = ParEd[iWc];
    v.S = ParEd[iS];
    return v;
}

EditorValues WorkingValuesOf(const TransportValues& v)
{
    EditorValues ParEd{};
    ParEd[iDN] = v.DN;
    ParEd[iNB0] = v.NB0;
    ParEd[iLE] = v.LE;
    ParEd[iDP] = v.DP;
    ParEd[iPE0] = v.PE0;
    ParEd[iWB] = v.WB;
    ParEd[iWE] = v.WE;
    ParEd[iLC] = v.LC;
    ParEd[iPC0] = v.PC0;
    ParEd[iLB] = v.LB;
    ParEd[iWc] = v.Wc;
    ParEd[iS] = v.S;
    return ParEd;
}

void RecordToWorkingValues(const double* fields, EditorValues& ParEd)
{
    // The record's own reading, with a zero doping taken as the default one.
    double read[SelectorFieldCount];
    std::copy_n(fields, SelectorFieldCount, read);
    for (int doping : {Field::NB, Field::NE, Field::NC})
        if (read[doping] == 0)
            read[doping] = DefaultDoping;
    ParEd = WorkingValuesOf(TransportFromRecord(read, RecordNi300(fields)));
}

bool WorkingValuesToRecord(const EditorValues& ParEd, double* fields)
{
    const double C = RecordNiConstant(fields);
    const double Eg = RecordBandGap(fields);
    const double ni = IntrinsicConcentration300(C, Eg);
    const double ni2 = ni * ni;
    const TransportValues v = TransportOf(ParEd);
    const std::pair<int, double> stored[] = {
        {Field::DN, v.DN},        {Field::LE, v.LE},        {Field::WB, v.WB}, {Field::DP, v.DP},
        {Field::LC, v.LC},        {Field::WE, v.WE},        {Field::LB, v.LB}, {Field::Wc, v.Wc},
        {Field::S, v.S},          {Field::NB, ni2 / v.NB0}, {Field::NE, ni2 / v.PE0},
        {Field::NC, ni2 / v.PC0}, {Field::NiC, C},          {Field::Eg, Eg}};
    for (const auto& [field, value] : stored)
        if (!std::isfinite(value))
            return false;
    for (const auto& [field, value] : stored)
        fields[field] = value;
    return true;
}

}  // namespace qimtra
