/*
 * Computes a transistor's curves from closed formulas. ModelFigure fills the settings, safe area
 * and texts, then passes those settings to ModelSweep, whose run becomes the nominal one of a
 * single series. EnsureApplication stands apart and creates the Qt application at most once.
 */
#include "tests/figure/FigureFixture.h"

#include <cmath>

#include <QApplication>

namespace figuretest {

using namespace qimtra;

void EnsureApplication()
{
    // QApplication keeps references to argc and argv, so both must live as long as it does.
    static int argc = 1;
    static char name[] = "figure_tests";
    static char* argv[] = {name, nullptr};
    // Kept to the end of the program, as the charts' fonts and caches are.
    static QApplication* application = QCoreApplication::instance() == nullptr ? new QApplication(argc, argv) : nullptr;
    (void)application;
}

SweepRun ModelSweep(const ModelTransistor& m, const BenchSettings& s, double gainFactor)
{
    SweepRun run;
    const double d = s.VceMaxi / 329.0;
    for (int k = 0;; ++k) {
        const double ib = k * s.PasIb;
        // The margin keeps the last curve when rounding lifts k * PasIb just above IbMaxi: 0.004
        // by 0.0002 gives k = 0 to 20. PasIb must be positive for the loop to end.
        if (ib > s.IbMaxi * (1 + 1e-12))
            break;
        SweepCurve curve;
        curve.ibSet = ib;
        const double vbe = ib > 0 ? m.vt * std::log1p(ib * m.beta * gainFactor / m.is) : 0.0;
        auto point = [&](double v) {
            const double ic = m.beta * gainFactor * ib * (1.0 - std::exp(-v / m.knee)) * (1.0 + v / m.early);
            return CurvePoint{v, ic, vbe + 0.002 * v / s.VceMaxi};
        };
        for (int j = 0; j <= 329; ++j) {
            const double v = j * d;
            curve.points.push_back(point(v));
            // Inserting here keeps v ascending: with VceMaxi 40 and VceTyp 1, the point falls
            // between j = 8 (0.973) and j = 9 (1.094).
            if (v < s.VceTyp && v + d > s.VceTyp) {
                curve.points.push_back(point(s.VceTyp));
                run.typical.push_back({ib, curve.points.back().ic, curve.points.back().vbe});
            }
        }
        run.curves.push_back(std::move(curve));
    }
    run.completed = true;
    return run;
}

FigureContent ModelFigure()
{
    FigureContent c;
    c.partName = u"MODEL1";
    c.settings = {.Tempe = 25.0, .PasIb = 0.6 / 150.0 / 20.0, .IbMaxi = 0.6 / 150.0, .VceTyp = 1.0, .IcMaxi = 0.6, .VceMaxi = 40.0};
    c.safeArea = {0.5, 0.6, 40.0, false};
    c.texts = {u"Transistor", u"Temperature", u"Increment Ib", u"Vce typical", u'.'};
    TemperatureSeries t;
    t.Tempe = 25.0;
    t.nominal = ModelSweep(ModelTransistor{}, c.settings);
    c.series.push_back(std::move(t));
    return c;
}

}  // namespace figuretest
