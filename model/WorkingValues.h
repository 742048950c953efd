// The editor's twelve working values, and the conversions between a stored
// record's numeric fields and them. The record holds dopings where the editor
// works with equilibrium minority-carrier concentrations (ni^2 / doping).
#pragma once

#include <array>

#include "model/Derivation.h"
#include "model/TransistorFields.h"

namespace qimtra {

// Positions of the working values in ParEd (and ParRef).
enum IndexParEd : int { iDN, iNB0, iLE, iDP, iPE0, iWB, iWE, iLC, iPC0, iLB, iWc, iS };
inline constexpr int WorkingValueCount = 12;
using EditorValues = std::array<double, WorkingValueCount>;

// What each working value stands for, by ParEd index: the stored field it comes
// from and the transport value it is. A concentration is ni^2 divided by its
// field, a doping; every other value is the field itself.
struct WorkingValueSource {
    int field;
    double TransportValues::*transport;
    bool concentration;
};
inline constexpr std::array<WorkingValueSource, WorkingValueCount> WorkingValueTable{{
    {Field::DN, &TransportValues::DN, false},
    {Field::NB, &TransportValues::NB0, true},
    {Field::LE, &TransportValues::LE, false},
    {Field::DP, &TransportValues::DP, false},
    {Field::NE, &TransportValues::PE0, true},
    {Field::WB, &TransportValues::WB, false},
    {Field::WE, &TransportValues::WE, false},
    {Field::LC, &TransportValues::LC, false},
    {Field::NC, &TransportValues::PC0, true},
    {Field::LB, &TransportValues::LB, false},
    {Field::Wc, &TransportValues::Wc, false},
    {Field::S, &TransportValues::S, false},
}};

// The dopings NB, NE and NC that the concentrations NB0, PE0 and PC0 stand for.
struct Dopings {
    double NB, NE, NC;
};
Dopings DopingsOf(const TransportValues& v, double ni2);

// Numeric fields the conversions read and write (fields 0 to 37).
inline constexpr int SelectorFieldCount = 38;

inline constexpr double DefaultNiConstant = 4.7e21;  // field 36 when it is 0
inline constexpr double DefaultBandGap = 1.12;  // field 37 when it is 0, eV
inline constexpr double DefaultDoping = 1e23;          // a zero doping on import

// Field 36 and 37 with their defaults for 0.
double RecordNiConstant(const double* fields);
double RecordBandGap(const double* fields);
// ni at 300 K of a record, after those defaults.
double RecordNi300(const double* fields);

// The transport values the working values stand for, and back: the one
// mapping between the editor's order and the model's quantities.
TransportValues TransportOf(const EditorValues& ParEd);
EditorValues WorkingValuesOf(const TransportValues& v);

// Import: the working values of a record (DN, NB0, LE, DP, PE0, WB, WE, LC, PC0, LB, Wc, S).
void RecordToWorkingValues(const double* fields, EditorValues& ParEd);
// Export: writes the working values into fields 1-9, 16, 17, 29 and the two
// constants into 36 and 37 (a 0 there becomes its default); no other field changes.
// False, with the fields untouched, when a value to store would not be finite
// (a zero concentration gives an infinite doping).
bool WorkingValuesToRecord(const EditorValues& ParEd, double* fields);

}  // namespace qimtra
