// What the test bench window shows and reads, without a window framework: the
// texts of an activation (caption, captions, the six edits' defaults and the
// values beside them), the settings read from the typed texts, and the
// pointer's read-out. The Qt and the Win32 windows only put these texts into
// their controls and hand the controls' texts back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "contract/HostTools.h"
#include "testbench/TestBench.h"

namespace qimtra {

// The texts of the six edits, by their controls' names.
struct BenchEditTexts {
    std::u16string IncIb, IbMax, Vce, Tempera, IcMx, VceMx;
};

// What an activation puts into the window.
struct BenchActivation {
    // Always set: the caption ("<text 122> <name> NPN|PNP") and the localized captions.
    std::u16string caption, Afficher, Label1, Label2, LVce;
    // Set when the circuit was built and the math library could format: the
    // edits' defaults, the read-only values and the settings they show.
    std::optional<BenchEditTexts> edits;
    std::u16string LUA, LUB, PMax;
    BenchSettings shown;
};

// Builds the window's test circuit (BenchState) of the selected transistor and
// works out the texts, as every activation does. Failures have been reported.
BenchActivation ActivateBench();

// The settings of the typed texts, as Afficher and "Export chart" read them:
// the math library's reader for five of them, the locale's for IncIb. Null
// when one is no number; then `refusal` holds why (the line was sent to the
// host's window as well), and error 15 was sent when the reader is missing
// (`refusal` empty).
std::optional<BenchSettings> TypedSettings(const BenchEditTexts& texts, std::u16string* refusal);

// The texts a host's settings put into the edits, as if typed, by the edits'
// names; a setting that is NaN keeps its edit's default and is left out.
std::vector<std::pair<const char*, std::u16string>> HostSettingTexts(const QimCurvesSettings& settings);

// The pointer's read-out at (x, y) of HautTra for the bench's settings, under
// the math library's mutex: the new texts of xVceIb and yIc (null: the label
// keeps its text).
struct PointerReadout {
    std::optional<std::u16string> xVceIb, yIc;
};
PointerReadout ReadPointer(int32_t x, int32_t y, const BenchSettings& settings);

}  // namespace qimtra
