#include "model/WorkingValues.h"

#include <cmath>
#include <utility>

#include "model/Derivation.h"

namespace qimtra {

double ConstanteNi(const double* fields) { return fields[36] == 0 ? ConstanteNiDefaut : fields[36]; }
double BandeInterdite(const double* fields) { return fields[37] == 0 ? BandeInterditeDefaut : fields[37]; }

double NiSelecteur(const double* fields)
{
    return IntrinsicConcentration300(ConstanteNi(fields), BandeInterdite(fields));
}

void RecordToWorkingValues(const double* fields, ValeursEd& ParEd)
{
    const double ni = NiSelecteur(fields);
    const double ni2 = ni * ni;
    auto doping = [&](int field) { return fields[field] == 0 ? DopageDefaut : fields[field]; };
    ParEd[iDN] = fields[1];
    ParEd[iLE] = fields[3];
    ParEd[iWB] = fields[4];
    ParEd[iDP] = fields[5];
    ParEd[iLC] = fields[6];
    ParEd[iWE] = fields[7];
    ParEd[iLB] = fields[16];
    ParEd[iWc] = fields[17];
    ParEd[iS] = fields[29];
    ParEd[iNB0] = ni2 / doping(2);
    ParEd[iPE0] = ni2 / doping(8);
    ParEd[iPC0] = ni2 / doping(9);
}

bool WorkingValuesToRecord(const ValeursEd& ParEd, double* fields)
{
    const double C = ConstanteNi(fields);
    const double Eg = BandeInterdite(fields);
    const double ni = IntrinsicConcentration300(C, Eg);
    const double ni2 = ni * ni;
    const std::pair<int, double> stored[] = {
        {1, ParEd[iDN]},   {3, ParEd[iLE]},          {4, ParEd[iWB]},          {5, ParEd[iDP]},
        {6, ParEd[iLC]},   {7, ParEd[iWE]},          {16, ParEd[iLB]},         {17, ParEd[iWc]},
        {29, ParEd[iS]},   {2, ni2 / ParEd[iNB0]},   {8, ni2 / ParEd[iPE0]},   {9, ni2 / ParEd[iPC0]},
        {36, C},           {37, Eg}};
    for (const auto& [field, value] : stored)
        if (!std::isfinite(value))
            return false;
    for (const auto& [field, value] : stored)
        fields[field] = value;
    return true;
}

}  // namespace qimtra
