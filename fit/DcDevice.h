// One stored record's transistor at one temperature, as the fit evaluates it:
// the model's own core, junction and capacitance lines (their RDonne entered as
// the equivalent circuit enters them, evaluated by the model's line
// evaluation) and the three series resistances. Currents and voltages are
// forward magnitudes for both types, as the model's lines take them.
#pragma once

#include <array>
#include <optional>

#include "model/DataBlock.h"
#include "model/TransistorFields.h"

namespace qimfit {

using Record = std::array<double, qimtra::TransistorFieldCount>;

struct JunctionCurrents {
    double core = 0.0;  // transport current, collector side to emitter side
    double be = 0.0;    // base-emitter junction, B' to E'
    double bc = 0.0;    // base-collector junction, B' to C'
    double Ib() const { return be + bc; }
    double Ic() const { return core - bc; }
    double Ie() const { return core + be; }
};

class DcDevice {
public:
    // Nothing when the record's derivation faults or a line cannot be evaluated.
    static std::optional<DcDevice> Make(const Record& record, double temperature_degC);

    // The currents at the inner junction voltages Vb'e' and Vb'c'; nothing when a
    // line refuses (a guard, a current that is not finite).
    std::optional<JunctionCurrents> Currents(double vbe_V, double vbc_V) const;

    // The capacitance of the base-emitter or base-collector capacitance line at
    // its junction voltage (reverse bias negative): diffusion, depletion and
    // constant parts, read from the line's current over one unit step.
    std::optional<double> CapacitanceBe_F(double v_V) const;
    std::optional<double> CapacitanceBc_F(double v_V) const;

    double Rb_Ohm() const { return record_[qimtra::Field::RB]; }
    double Re_Ohm() const { return record_[qimtra::Field::RE]; }
    double Rc_Ohm() const { return record_[qimtra::Field::RC]; }
    double BetaF() const { return dpt_[qimtra::IndexBetaF]; }
    double BetaR() const { return dpt_[qimtra::IndexBetaR]; }
    double IS_A() const { return dpt_[qimtra::IndexIS0]; }
    double Ut_V() const { return ut_; }
    const Record& Fields() const { return record_; }

private:
    std::optional<double> Capacitance(const std::array<double, 10>& line, double v_V) const;

    Record record_{};
    std::array<double, 46> dpt_{};
    std::array<double, 10> core_{}, junctionBc_{}, junctionBe_{}, capacitanceBc_{}, capacitanceBe_{};
    double temperature_degC_ = 25.0;
    double ut_ = 0.0;
};

}  // namespace qimfit
