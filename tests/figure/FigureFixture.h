// Figures of a made-up transistor whose curves are known in closed form, so
// that what the figure shows can be checked against the numbers it was given.
#pragma once

#include <string>

#include "figure/FigureData.h"

namespace figuretest {

struct ModelTransistor {
    double beta = 150.0;   // current gain
    double early = 80.0;   // V
    double is = 1e-14;     // A
    double vt = 0.02585;   // V
    double knee = 0.08;    // V: the saturation bend
};

// The test program's one Qt application (the figure's charts need it).
void EnsureApplication();

// One sweep of base currents from 0 in steps of `PasIb` up to `IbMaxi`, Vce
// from 0 to VceMaxi in 329 steps with the typical point, Ic and Vbe from `model`
// (beta scaled by `gainFactor`).
qimtra::SweepRun ModelSweep(const ModelTransistor& model, const qimtra::BenchSettings& settings, double gainFactor = 1.0);

// A whole figure of the model at one temperature: the bench's settings for a
// 600 mA part of 40 V and 0.5 W.
qimtra::FigureContent ModelFigure();

}  // namespace figuretest
