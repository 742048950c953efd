// Entry points of the family's math library, looked up by name at every use.
#pragma once

#include <cstdint>
#include <string>

#include "contract/MathExports.h"
#include "contract/UtilTrU4.h"
#include "platform/Module.h"
#include "platform/Mutex.h"

namespace qimtra {

// Characters the formatter may write; its buffer holds 10000 bytes.
inline constexpr int32_t FormatLimit = 5000;

template <class Function>
Function* MathEntry(const char* name);

// The display text of `value` through the formatter.
std::u16string FormatQim(FloatToStrQimFn* format, double value);

}  // namespace qimtra

#include "plugin/ModuleState.h"

template <class Function>
Function* qimtra::MathEntry(const char* name)
{
    return platform::FindEntryAs<Function>(State().mathLibrary, name);
}
