#include "model/WorkingValues.h"

#include <cmath>
#include <utility>

#include "model/Derivation.h"
#include "model/TransistorFields.h"

namespace qimtra {

double ConstanteNi(const double* fields) { return fields[Field::NiC] == 0 ? ConstanteNiDefaut : fields[Field::NiC]; }
double BandeInterdite(const double* fields)
{
    return fields[Field::Eg] == 0 ? BandeInterditeDefaut : fields[Field::Eg];
}

double NiSelecteur(const double* fields)
{
    return IntrinsicConcentration300(ConstanteNi(fields), BandeInterdite(fields));
}

void RecordToWorkingValues(const double* fields, ValeursEd& ParEd)
{
    const double ni = NiSelecteur(fields);
    const double ni2 = ni * ni;
    auto doping = [&](int field) { return fields[field] == 0 ? DopageDefaut : fields[field]; };
    ParEd[iDN] = fields[Field::DN];
    ParEd[iLE] = fields[Field::LE];
    ParEd[iWB] = fields[Field::WB];
    ParEd[iDP] = fields[Field::DP];
    ParEd[iLC] = fields[Field::LC];
    ParEd[iWE] = fields[Field::WE];
    ParEd[iLB] = fields[Field::LB];
    ParEd[iWc] = fields[Field::Wc];
    ParEd[iS] = fields[Field::S];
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
