// What the selector asks before an export writes into the file: the record an
// export replaces, with a warning when its type is not that of the edited
// values, and the name a new record may take. Plain text, no window.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qimtra {

// "NPN", "PNP", or "type N" for a value no transistor has.
std::u16string TypeName(int32_t type);

// "Replace record 5, "BD140" (PNP), with the edited values?"
std::u16string ReplaceQuestion(int32_t record, std::u16string_view name, int32_t type);
// The warning when the edited values (imported from `sourceName` of `sourceType`)
// go into a record of another type; empty when the types agree or the source is unknown.
std::u16string TypeWarning(int32_t record, int32_t type, std::u16string_view sourceName, int32_t sourceType);

// Longest name a record keeps whole (the library's readers cut at 126 units).
inline constexpr size_t MaxNameLength = 126;
// Why `name` cannot be the name of a new record beside `names`; empty when it can.
// Blanks around it do not count; ';' would split the plug-in's lists.
std::u16string NameRefusal(std::u16string_view name, const std::vector<std::u16string>& names);
// `name` without the blanks around it.
std::u16string TrimmedName(std::u16string_view name);

}  // namespace qimtra
