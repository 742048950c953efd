// A transistor's datasheet as the fitter reads it from a TOML file: its type,
// name and text, the characteristic points with their min / typ / max limits,
// and the ratings. Every value is a magnitude in SI units (A, V, F, Hz, W,
// degC, degC/W); a PNP's datasheet gives its currents and voltages as positive
// numbers too.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace qimfit {

enum class Polarity { Npn, Pnp };

// What a point measures and under which conditions it is measured.
enum class PointKind {
    Hfe,       // Ic / Ib at (ic, vce)
    VceSat,    // Vce at (ic, ib)
    VbeSat,    // Vbe at (ic, ib)
    VbeOn,     // Vbe at (ic, vce)
    BVceo,     // Vce with the base open at the test current ic
    BVcbo,     // Vcb with the emitter open at the test current ic
    Icbo,      // Ic with the emitter open at vcb and temperature
    Cob,       // base-collector capacitance at the reverse voltage vcb, emitter open
    Cib,       // base-emitter capacitance at the reverse voltage veb, collector open
    Ft,        // transition frequency at (ic, vce)
    Hoe,       // output conductance dIc/dVce at constant Ib, at (ic, vce)
    EarlyVoltage,  // Ic / hoe - Vce at (ic, vce): where the output curve's tangent meets Ic = 0
};

// The limits of one point; at least one is set, and min <= typ <= max.
struct Limits {
    std::optional<double> min, typ, max;
};

struct DatasheetPoint {
    PointKind kind;
    double ic = 0.0, ib = 0.0, vce = 0.0, vcb = 0.0, veb = 0.0;  // the conditions the kind uses
    double temperature_degC = 25.0;
    Limits limits;
    int line = 0;  // where the point stands in the file
};

struct Ratings {
    std::optional<double> icMax_A, pd_W, tjMax_degC, rthJa_degC_per_W;
    std::optional<double> vceo_V, vcbo_V, vebo_V;
};

struct Datasheet {
    Polarity polarity = Polarity::Npn;
    std::string name;
    std::string text;
    std::vector<DatasheetPoint> points;  // in the file's order, kinds grouped as the file gives them
    Ratings ratings;
};

// Either a datasheet or the reason it was refused ("FILE:LINE:COLUMN: ...").
struct DatasheetRead {
    std::optional<Datasheet> datasheet;
    std::string error;
};

// The largest datasheet file read; a datasheet of a few dozen points takes a few KiB.
inline constexpr size_t DatasheetSizeLimit = size_t{1} << 20;

// `path` is a regular file or "-" for standard input (platform/InputFile.h).
DatasheetRead ReadDatasheet(const std::string& path);
// The same from text already in memory; `source` names it in messages.
DatasheetRead ParseDatasheet(const std::string& text, const std::string& source);

// "hFE", "Vce(sat)", ...; the unit of the kind's value ("", "V", "A", "F", "Hz").
const char* PointKindName(PointKind kind);
const char* PointKindUnit(PointKind kind);
// "Ic=150mA Vce=10V": the conditions of a point.
std::string PointConditions(const DatasheetPoint& point);

}  // namespace qimfit
