// How the model tells its host about faults. The model builds no message line
// itself: it hands each report to a sink that the library around it installs
// (the plug-in words them as its numbered lines). Until a sink is installed,
// reports go nowhere and texts are empty.
#pragma once

#include <cstdint>
#include <string_view>

namespace qimtra {

// The guards of the operating point (Op) and of the device equations (Eq).
enum class ModelError : uint8_t {
    OpRDonne4,
    OpRDonne3,
    OpDpt30,
    OpKind,
    OpRDonne5,
    OpRDonne8,
    OpNi,
    EqRDonne4,
    EqRDonne6,
    EqRDonne7,
    EqRDonne3,
    EqDpt30,
    EqDpt27,
    EqDpt26,
    EqDpt41,
    EqDpt42,
    EqKind,
    EqRDonne5,
    EqUt,
    EqRDonne8,
    EqNi,
};
inline constexpr int ModelErrorCount = static_cast<int>(ModelError::EqNi) + 1;

class ModelReports {
public:
    // A guard that failed.
    virtual void Error(ModelError error) = 0;
    // A broken caller contract or an evaluation fault inside `where`.
    virtual void Fault(std::u16string_view where, std::string_view what) = 0;
    // An arithmetic exception in the derivation.
    virtual void Exception() = 0;
    // The localized text `index` of the current language.
    virtual std::u16string_view Text(uint16_t index) = 0;

protected:
    ~ModelReports() = default;
};

// The sink in force; a silent one until InstallReports is called.
ModelReports& Reports();
// Installs `sink` (which outlives every model call), or the silent one for null.
void InstallReports(ModelReports* sink);

}  // namespace qimtra
