#include "fit/Fitter.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>

#include <Eigen/Core>
#include <unsupported/Eigen/NonLinearOptimization>
#include <unsupported/Eigen/NumericalDiff>

#include "fit/FitFields.h"
#include "fit/Measures.h"
#include "model/Derivation.h"

namespace qimfit {

namespace F = qimtra::Field;

namespace {

// The starting records: a small-signal NPN and PNP of the sample's kind.
constexpr StoredFields TemplateNpn{1,     0.002, 1e+23, 1e-06, 8e-07, 0.0002, 1.41e-05, 5e-07, 2e+25,   5e+21, 5e-09,
                             1e-06, 1e-12, 5e-13, 2.2e-11, 7.3e-12, 8.4e-06, 1e-05, 0.3, 0.2, 10, 100, 6, 200,
                             350,   2,     100,   30,    0.4,   3.7e-08, 1,  0.6, 75,   40,     6,  0.5,  4.7e+21,
                             1.12,  2,     1.4e-14, 1e-14, 0.3, 0.1};
constexpr StoredFields TemplatePnp{2,     0.0008, 1e+23, 1.4e-06, 7e-07, 0.0004, 2e-05, 5e-07, 2e+25, 8e+21, 5e-09,
                             1e-06, 1e-12,  5e-13, 2e-11,   8e-12, 7.3e-06, 1e-05, 0.3, 0.2, 10, 150, 6, 200,
                             437,   2,      115,   35,      0.4,   3.3e-08, 1,   0.6, 60,  60,  5,  0.4, 4.7e+21,
                             1.12,  2,      1e-14, 5e-15,   0.3,   0.1};
constexpr double TemplateCurrent_A = 0.6;  // the templates' largest collector current

bool IsVoltage(PointKind k)
{
    return k == PointKind::VceSat || k == PointKind::VbeSat || k == PointKind::VbeOn || k == PointKind::BVceo ||
           k == PointKind::BVcbo;
}

// What the fit aims at for one point.
struct Target {
    std::optional<double> centre;
    double centreWeight = 1.0;
    std::optional<double> low, high;  // the limits, drawn in a little so that the fit ends inside
};

constexpr double LimitMargin = 0.02;
// The Early voltage's aim without an output conductance: this many times the
// avalanche voltage, the start's, with this weight.
constexpr double EarlyVoltageAimPerAvalanche = 1.2;
constexpr double EarlyVoltageAimWeight = 0.1;
constexpr double LimitWeight = 10.0;
// A point without a solution: above any residual a solved point can have, so
// that the solver never prefers a record on which a point cannot be measured.
constexpr double FailedResidual = 1000.0;

// What the rest of the datasheet says, which decides the aims of some points.
struct Context {
    bool bvceo = false;  // a BVceo point: the avalanche voltage follows from it through the exponent
    // Without a Vbe with a typ or a min, the Vbe point of the smallest current
    // (a maximum only); nothing when the datasheet gives the junction's level.
    std::optional<size_t> vbeMaximumOnly;
};

bool IsVbe(PointKind k) { return k == PointKind::VbeOn || k == PointKind::VbeSat; }

Context ContextOf(const Datasheet& d)
{
    Context c;
    bool level = false;
    for (size_t i = 0; i < d.points.size(); ++i) {
        const DatasheetPoint& p = d.points[i];
        c.bvceo = c.bvceo || p.kind == PointKind::BVceo;
        if (!IsVbe(p.kind))
            continue;
        level = level || p.limits.typ || p.limits.min;
        if (!c.vbeMaximumOnly || p.ic < d.points[*c.vbeMaximumOnly].ic)
            c.vbeMaximumOnly = i;
    }
    if (level)
        c.vbeMaximumOnly.reset();
    return c;
}

Target TargetOf(const DatasheetPoint& p, bool vbeAim, const Context& context)
{
    Target t;
    const Limits& l = p.limits;
    if (l.typ) {
        t.centre = *l.typ;
    } else if (p.kind == PointKind::BVceo) {
        t.centre = l.min ? *l.min * (1 + LimitMargin) : *l.max * (1 - LimitMargin);
    } else if (l.min && l.max) {
        t.centre = std::sqrt(*l.min * *l.max);
        t.centreWeight = 0.3;
    } else if (l.min && (p.kind == PointKind::Ft || (p.kind == PointKind::BVcbo && !context.bvceo))) {
        // Parts usually beat these minimums by a little, not by decades.
        t.centre = *l.min * 1.3;
        t.centreWeight = 0.3;
    } else if (l.max && (p.kind == PointKind::Cob || p.kind == PointKind::Cib)) {
        t.centre = *l.max * 0.7;
        t.centreWeight = 0.3;
    } else if (vbeAim) {
        // A datasheet that gives its Vbe as maximums only: a part's junction
        // lies some way below the one at the smallest current (those at larger
        // currents mostly bound the series resistances), and a gentle aim lets
        // it shape the junction.
        t.centre = *l.max * 0.8;
        t.centreWeight = 0.1;
    }
    if (l.min)
        t.low = *l.min * (1 + LimitMargin);
    if (l.max)
        t.high = *l.max * (1 - LimitMargin);
    return t;
}

// The fit's unknowns: u per field, the field = lower (upper / lower)^s with
// s = (1 + tanh u) / 2, so that every u keeps the field inside its range.
class Problem {
public:
    Problem(const Datasheet& d, const StoredFields& start, std::vector<FitField> fields)
        : datasheet_(d), start_(start), fields_(std::move(fields))
    {
        const Context context = ContextOf(d);
        outputGiven_ = std::any_of(d.points.begin(), d.points.end(), [](const DatasheetPoint& p) {
            return p.kind == PointKind::Hoe || p.kind == PointKind::EarlyVoltage;
        });
        for (size_t i = 0; i < d.points.size(); ++i)
            targets_.push_back(TargetOf(d.points[i], context.vbeMaximumOnly == i, context));
        for (const FitField& f : fields_)
            startShare_.push_back(Share(f, start_[f.index]));
    }

    int Inputs() const { return static_cast<int>(fields_.size()); }
    int Values() const { return static_cast<int>(2 * targets_.size() + fields_.size() + 5); }
    void SetRegularisation(double weight) { regularisation_ = weight; }
    int Evaluations() const { return evaluations_; }

    Eigen::VectorXd StartUnknowns() const
    {
        Eigen::VectorXd u(Inputs());
        for (int j = 0; j < Inputs(); ++j)
            // A start on a bound would leave the field where tanh has no slope.
            u[j] = std::atanh(std::clamp(2 * startShare_[j] - 1, -0.98, 0.98));
        return u;
    }

    StoredFields RecordAt(const Eigen::VectorXd& u) const
    {
        StoredFields r = start_;
        for (int j = 0; j < Inputs(); ++j) {
            const FitField& f = fields_[j];
            const double s = 0.5 * (1 + std::tanh(u[j]));
            r[f.index] = std::exp(std::log(f.lower) + s * (std::log(f.upper) - std::log(f.lower)));
        }
        return r;
    }

    void Residuals(const Eigen::VectorXd& u, Eigen::VectorXd& r) const
    {
        ++evaluations_;
        const StoredFields record = RecordAt(u);
        const auto values = ModelValues(record, datasheet_.points);
        int k = 0;
        for (size_t i = 0; i < targets_.size(); ++i) {
            const Target& t = targets_[i];
            if (!values[i]) {
                r[k++] = FailedResidual;
                r[k++] = FailedResidual;
                continue;
            }
            const double v = *values[i];
            r[k++] = t.centre ? t.centreWeight * std::log(v / *t.centre) : 0.0;
            double outside = 0.0;
            if (t.low && v < *t.low)
                outside += std::log(*t.low / v);
            if (t.high && v > *t.high)
                outside += std::log(v / *t.high);
            r[k++] = LimitWeight * outside;
        }
        const auto derived = qimtra::DeriveFromRecord(record.data());
        r[k++] = !derived ? FailedResidual
                          : LimitWeight * std::max(0.0, std::log(derived->BetaF / LargestForwardGain));
        r[k++] = !derived || !(derived->BetaR > 0.0)
                     ? FailedResidual
                     : LimitWeight * std::max(0.0, std::log(SmallestReverseGain * (1 + LimitMargin) / derived->BetaR));
        // The Early voltage above the avalanche voltage, and the avalanche voltage
        // within what the collector doping allows.
        r[k++] = LimitWeight * std::max(0.0, std::log(EarlyVoltagePerAvalanche * (1 + LimitMargin) * record[F::VCB] /
                                                       record[F::UA]));
        r[k++] = LimitWeight *
                 std::max(0.0, std::log(record[F::VCB] * (1 + LimitMargin) /
                                        LargestAvalancheVoltage_V(record[F::NC], record[F::Eg])));
        // Without an output conductance in the datasheet, the Early voltage aims
        // gently at the smallest that the breakdown leaves it (a flat direction
        // otherwise, which the solver would leave wherever it drifts).
        r[k++] = outputGiven_ ? 0.0
                              : EarlyVoltageAimWeight *
                                    std::log(record[F::UA] / (EarlyVoltageAimPerAvalanche * record[F::VCB]));
        for (int j = 0; j < Inputs(); ++j)
            r[k++] = regularisation_ * (Share(fields_[j], record[fields_[j].index]) - startShare_[j]);
    }

private:
    static double Share(const FitField& f, double value)
    {
        const double v = std::clamp(value, f.lower, f.upper);
        return (std::log(v) - std::log(f.lower)) / (std::log(f.upper) - std::log(f.lower));
    }

    const Datasheet& datasheet_;
    StoredFields start_;
    std::vector<FitField> fields_;
    std::vector<Target> targets_;
    std::vector<double> startShare_;
    double regularisation_ = 0.3;
    bool outputGiven_ = false;
    mutable int evaluations_ = 0;
};

// The functor shape that Eigen's MINPACK port takes.
struct Functor {
    using Scalar = double;
    enum { InputsAtCompileTime = Eigen::Dynamic, ValuesAtCompileTime = Eigen::Dynamic };
    using InputType = Eigen::VectorXd;
    using ValueType = Eigen::VectorXd;
    using JacobianType = Eigen::MatrixXd;

    Problem* problem;
    int inputs() const { return problem->Inputs(); }
    int values() const { return problem->Values(); }
    int operator()(const Eigen::VectorXd& u, Eigen::VectorXd& r) const
    {
        problem->Residuals(u, r);
        return 0;
    }
};

// Regularisation toward the start: strong first, so that fields the points do
// not pin down stay where they start, then weak, so that it hardly biases the fit.
constexpr double Regularisations[] = {0.3, 0.003};

// The double nearest to v written with six significant digits: through the
// text, since v * 10^k rounded and divided back can land beside that double
// (1.99997e25 came back as 1.9999700000000003e25, which the file then shows).
double RoundedToSixDigits(double v)
{
    if (v == 0.0 || !std::isfinite(v))
        return v;
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, v, std::chars_format::scientific, 5);
    double rounded = v;
    std::from_chars(text, written.ptr, rounded);
    return rounded;
}

// Six significant digits within lower..upper: a value that rounds out of its
// range takes the six-digit value one step inside.
double RoundedWithin(double v, double lower, double upper)
{
    const double r = RoundedToSixDigits(v);
    if (r >= lower && r <= upper)
        return r;
    const double bound = r < lower ? lower : upper;
    const double step = std::pow(10.0, static_cast<int>(std::floor(std::log10(std::fabs(bound)))) - 5);
    const double inside = r < lower ? std::ceil(bound / step) * step : std::floor(bound / step) * step;
    return std::clamp(inside, lower, upper);
}

}  // namespace

void ApplyRatings(const Datasheet& d, StoredFields& r)
{
    r[F::Type] = d.polarity == Polarity::Npn ? 1.0 : 2.0;
    const Ratings& g = d.ratings;
    if (g.tjMax_degC)
        r[F::TMax] = *g.tjMax_degC;
    if (g.rthJa_degC_per_W)
        r[F::RTh] = *g.rthJa_degC_per_W;
    else if (g.tjMax_degC && g.pd_W)
        r[F::RTh] = (*g.tjMax_degC - DatasheetTemperature_degC) / *g.pd_W;
    if (g.icMax_A)
        r[F::IcMax] = *g.icMax_A;
    if (g.pd_W)
        r[F::PMax] = *g.pd_W;
    auto breakdownMin = [&](PointKind k) -> std::optional<double> {
        for (const DatasheetPoint& p : d.points)
            if (p.kind == k)
                return p.limits.min ? p.limits.min : p.limits.typ ? p.limits.typ : p.limits.max;
        return std::nullopt;
    };
    if (auto v = g.vcbo_V ? g.vcbo_V : breakdownMin(PointKind::BVcbo))
        r[F::VbcMax] = *v;
    if (auto v = g.vceo_V ? g.vceo_V : breakdownMin(PointKind::BVceo))
        r[F::VceMax] = *v;
    if (g.vebo_V)
        r[F::VbeMax] = *g.vebo_V;
}

StoredFields StartRecord(const Datasheet& d, const std::optional<StoredFields>& stored)
{
    StoredFields r;
    if (stored) {
        r = *stored;
    } else {
        r = d.polarity == Polarity::Npn ? TemplateNpn : TemplatePnp;
        // Scale the die to the part's currents: area, knee and leakage currents
        // and capacitances with it, series resistances against it.
        const double current = RatedCurrent_A(d);
        const double a = current > 0 ? current / TemplateCurrent_A : 1.0;
        for (int k : {F::CEx, F::CCx, F::CjE0, F::CjC0, F::S, F::ISE, F::ISC, F::IKF, F::IKR})
            r[k] *= a;
        for (int k : {F::RC, F::RE, F::RB})
            r[k] /= a;
    }
    ApplyRatings(d, r);
    const std::vector<FitField> fields = FieldsToFit(d);
    auto clampToRanges = [&] {
        // Fields outside their ranges (a scaled template, a record stored before
        // them) come back inside: the fit's own ranges where it moves a field.
        for (const FitField& f : FitFields())
            r[f.index] = std::clamp(r[f.index], f.lower, f.upper);
        for (const FitField& f : fields)
            r[f.index] = std::clamp(r[f.index], f.lower, f.upper);
    };
    clampToRanges();
    // The avalanche voltage starts where the datasheet's breakdowns put it: at
    // BVcbo, and high enough for BVceo = VCB / (BetaF + 1)^(1/exponent).
    std::optional<double> avalanche;
    for (const DatasheetPoint& p : d.points) {
        const double given = p.limits.typ ? *p.limits.typ : p.limits.min ? *p.limits.min : *p.limits.max;
        const auto derived = qimtra::DeriveFromRecord(r.data());
        double v = 0.0;
        if (p.kind == PointKind::BVcbo)
            v = given * 1.02;
        else if (p.kind == PointKind::BVceo && derived && r[F::NBV] > 0)
            v = given * 1.02 * std::pow(derived->BetaF + 1, 1 / r[F::NBV]);
        if (v > 0.0)
            avalanche = std::max(avalanche.value_or(0.0), v);
    }
    if (avalanche)
        r[F::VCB] = *avalanche;
    // The Early voltage above the breakdown, so that the base charge holds, and
    // a collector doping that allows the avalanche voltage.
    r[F::VCB] = RoundedToSixDigits(r[F::VCB]);
    r[F::UA] = std::max(r[F::UA], RoundedToSixDigits(EarlyVoltageAimPerAvalanche * r[F::VCB]));
    r[F::NC] = std::min(r[F::NC], RoundedToSixDigits(0.9 * 1e22 *
                                                     std::pow(r[F::VCB] / LargestAvalancheVoltage_V(1e22, r[F::Eg]), -4.0 / 3.0)));
    clampToRanges();
    return r;
}

std::vector<PointResult> Assess(const Datasheet& d, const StoredFields& record)
{
    const auto values = ModelValues(record, d.points);
    std::vector<PointResult> out;
    for (size_t i = 0; i < d.points.size(); ++i) {
        PointResult r;
        r.point = d.points[i];
        r.model = values[i];
        const Limits& l = r.point.limits;
        // The open-base breakdown is held within the tolerance of its given value.
        const bool breakdown = r.point.kind == PointKind::BVceo;
        const double tolerance = IsVoltage(r.point.kind) ? TypicalToleranceVoltage : TypicalToleranceOther;
        if (l.typ || breakdown)
            r.reference = l.typ ? *l.typ : l.min ? *l.min : *l.max;
        else if (l.min && l.max)
            r.reference = r.model && *r.model < *l.min ? *l.min : *l.max;
        else
            r.reference = l.min ? *l.min : *l.max;
        if (!r.model) {
            out.push_back(r);
            continue;
        }
        const double v = *r.model;
        constexpr double Rounding = 1e-6;
        const bool aboveMin = !l.min || v >= *l.min * (1 - Rounding);
        const bool belowMax = !l.max || v <= *l.max * (1 + Rounding);
        r.deviation = (v - r.reference) / r.reference;
        if (!l.typ && !breakdown && aboveMin && belowMax)
            r.deviation = 0.0;
        r.met = aboveMin && belowMax;
        if ((l.typ && !l.min && !l.max) || breakdown)
            r.met = r.met && std::fabs(r.deviation) <= tolerance;
        out.push_back(r);
    }
    return out;
}

FitResult FitDatasheet(const Datasheet& d, const StoredFields& start)
{
    const auto began = std::chrono::steady_clock::now();
    FitResult result;
    result.start = start;
    Problem problem(d, start, FieldsToFit(d));
    Eigen::VectorXd u = problem.StartUnknowns();
    for (double weight : Regularisations) {
        problem.SetRegularisation(weight);
        Functor functor{&problem};
        Eigen::NumericalDiff<Functor> numeric(functor);
        Eigen::LevenbergMarquardt<Eigen::NumericalDiff<Functor>, double> lm(numeric);
        lm.parameters.maxfev = 60 * (problem.Inputs() + 1);
        lm.parameters.xtol = 1e-10;
        lm.parameters.ftol = 1e-12;
        lm.minimize(u);
    }
    // The record as it will be stored: six significant digits, so that the file
    // reads well and fields the points hardly move keep their start values. The
    // table judges this record, not the unrounded one.
    result.record = problem.RecordAt(u);
    for (const FitField& f : FieldsToFit(d)) {
        double& v = result.record[f.index];
        v = RoundedWithin(v, f.lower, f.upper);
    }
    result.points = Assess(d, result.record);
    result.bounds = BoundsReached(FieldsToFit(d), result.record);
    result.met = std::all_of(result.points.begin(), result.points.end(), [](const PointResult& p) { return p.met; });
    result.evaluations = problem.Evaluations();
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    return result;
}

}  // namespace qimfit
