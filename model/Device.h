// One transistor ready to evaluate: its data block (the record's fields, then
// BetaF, BetaR and IS0) and the values of its eight equivalent-circuit lines,
// built in one place from a stored record or a placed component, read by name,
// and evaluated at a temperature by the model's own line evaluation. The
// plug-in's lines, the bench, the datasheet fit and the SPICE export all take
// their transistor from here.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "contract/UtilTrU4.h"
#include "model/DataBlock.h"
#include "model/DeviceEquations.h"
#include "model/LineSlots.h"
#include "model/ParTr.h"

namespace qimtra {

// Number of lines a transistor enters.
inline constexpr int LinesPerTransistor = 8;

// The elements of the equivalent circuit, one line each.
enum class Element : uint8_t {
    CollectorResistance,
    EmitterResistance,
    BaseResistance,
    Core,
    JunctionBC,
    JunctionBE,
    CapacitanceBC,
    CapacitanceBE,
};

// The line (0 to 7, from the first one entered) that carries element `e` in an
// NPN or a PNP: the junction and capacitance lines, and the collector and
// emitter resistances, stand in opposite orders in the two types.
int LineOf(Element e, bool npn);

// The stored-charge factors QC and QE of the capacitance lines: S sqrt(tau D)
// P0 with the lifetimes TauC, TauE and D the emitter/collector diffusion
// constant DP in an NPN, the base one DN in a PNP.
struct StoredChargeFactors {
    double QC, QE;
};
StoredChargeFactors StoredCharge(const ParTr& p, const double* Dpt, bool npn);

// The values of an element's line from the model quantities `p`, the data
// block (or a stored record, which shares its first fields) and the
// stored-charge factors; slot Type carries the type on the five model lines.
LineValues ElementValues(Element e, const ParTr& p, const double* Dpt, const StoredChargeFactors& q);

enum class Junction : uint8_t { BaseEmitter, BaseCollector };

// One junction as its junction line and its capacitance line carry it, by name.
struct JunctionData {
    double IS_A;        // saturation current of the diffusion term, at 300 K
    double BV_V;        // breakdown voltage; 0 on the base-emitter junction
    double NBV;         // exponent of the avalanche multiplication
    double n;           // emission coefficient of the diffusion term
    double VMax_V;      // largest junction voltage of the rating check; 0 = none
    double gain;        // the current gain that divides IS
    double nLeak;       // emission coefficient of the leakage term
    double ISleak_A;    // saturation current of the leakage term, at 300 K
    double m;           // grading exponent of the depletion capacitance
    double chargeFactor;   // stored-charge factor of the diffusion capacitance
    double Cj0_F;       // zero-bias depletion capacitance
    double Cx_F;        // constant added capacitance
    double nCap;        // emission coefficient of the diffusion capacitance
    double Eg_eV;       // band gap
    double NiConstant;  // constant of the intrinsic concentration
    double dopingProduct;  // product of the junction's two dopings
};

// The terms of the equations at one temperature, as the lines compute them.
struct DeviceTemperature {
    double TempC_degC;
    float TK_K;              // single precision, as the equations hold it
    float Ut_V;              // k TK / q, single precision
    double transportFactor;  // multiplies every transport saturation current
    double leakFactorBe;     // multiplies the base-emitter leakage saturation current
    double leakFactorBc;     // multiplies the base-collector leakage saturation current
};

// The currents of the intrinsic transistor (inside the series resistances),
// forward magnitudes for both types, as the lines take them.
struct JunctionCurrents {
    double core = 0.0;  // transport current, collector side to emitter side
    double be = 0.0;    // base-emitter junction, B' to E'
    double bc = 0.0;    // base-collector junction, B' to C'
    double Ib() const { return be + bc; }
    double Ic() const { return core - bc; }
    double Ie() const { return core + be; }
};

class Device {
public:
    Device() = default;

    // The device whose lines InitParTr enters: the data block Dpt (46 entries)
    // and the model quantities p of the derivation, tolerances applied.
    static Device FromDerived(const double* Dpt, const ParTr& p);

    // A stored record's device (its 43 fields) without tolerances, at
    // TempC_degC; nothing when a field is not finite or the derivation faults.
    static std::optional<Device> FromRecord(const double* fields, double TempC_degC);

    // A placed component's device: its data block and the eight lines entered
    // for it (from `lines`, in entry order), at TempC_degC.
    static Device FromPlacedLines(const double* Dpt, const RComposant* lines, double TempC_degC);

    bool Npn() const { return IsNpn(dpt_[Field::Type]); }
    const DataBlockValues& DataBlock() const { return dpt_; }
    DataBlockValues& DataBlock() { return dpt_; }
    const LineValues& Line(Element e) const { return lines_[LineOf(e, Npn())]; }
    LineValues& Line(Element e) { return lines_[LineOf(e, Npn())]; }
    // The lines in the order they are entered.
    const std::array<LineValues, LinesPerTransistor>& Lines() const { return lines_; }

    // Named reading: the core's data (IS at 300 K), a junction, a resistance.
    CoreData Core() const { return CoreDataOf(dpt_.data()); }
    JunctionData JunctionOf(Junction j) const;
    double Resistance_Ohm(Element e) const { return Line(e)[ResistanceSlot::R]; }
    double BetaF() const { return dpt_[IndexBetaF]; }
    double BetaR() const { return dpt_[IndexBetaR]; }
    double IS0_A() const { return dpt_[IndexIS0]; }

    // The temperature it is evaluated at, and the same device at another.
    double Temperature_degC() const { return tempC_; }
    Device At(double TempC_degC) const;
    DeviceTemperature Terms() const { return TermsAt(tempC_); }
    DeviceTemperature TermsAt(double TempC_degC) const;
    double Ut_V() const { return ThermalVoltage_V(AbsoluteTemperature_K(tempC_)); }

    // The currents at the inner junction voltages Vb'e' and Vb'c' (forward
    // positive for both types); nothing when a line refuses (a guard, a
    // current that is not finite).
    std::optional<JunctionCurrents> Currents(double vbe_V, double vbc_V) const
    {
        return CurrentsAt(tempC_, vbe_V, vbc_V);
    }
    std::optional<JunctionCurrents> CurrentsAt(double TempC_degC, double vbe_V, double vbc_V) const;

    // A capacitance line's capacitance at its junction voltage (reverse bias
    // negative): diffusion, depletion and constant parts.
    std::optional<double> Capacitance_F(Junction j, double v_V) const;

    // The transition frequency gm / (2 pi (Cbe + Cbc)) at the inner junction
    // voltages, with gm the collector current's derivative on Vb'e' and the
    // capacitance lines' capacitances; nothing when a line refuses.
    std::optional<double> TransitionFrequency_Hz(double vbe_V, double vbc_V) const;

private:
    DataBlockValues dpt_{};
    std::array<LineValues, LinesPerTransistor> lines_{};
    double tempC_ = 25.0;
};

}  // namespace qimtra
