// A value typed into a window's edit, as an engineer writes it: a number read
// by the math library (an SI prefix, either decimal separator), optionally
// followed by the value's own unit ("12 µm", "1.2e-3 m²/s", "25 °C").
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qimtra {

// The value of `text` for a quantity whose unit is `unit` ("m", "m²/s", "1/m³",
// "°C"). The unit may be written with its powers as digits ("m2/s") or left
// out; another unit, or a text that is no finite number, gives nothing and the
// reason in *why. Needs the math library (its absence is a reason too).
std::optional<double> ReadTypedValue(std::u16string_view text, std::u16string_view unit, std::u16string* why);

}  // namespace qimtra
