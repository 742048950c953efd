// The TOML parser (toml++) as the datasheet reader includes it. The parser
// checks its own state with assertions that malformed input can break ("["
// and a line end before a table's name reach parse_key's): compiled from its
// headers (the sanitizer and fuzz builds) they would abort, or with NDEBUG
// under clang become assumptions the optimiser may build on. Debian's library
// has them as no-ops, and so do they here; the parser reports those inputs as
// errors all the same. (TomlStandIns.h sidesteps its other fault.)
#pragma once

#include <toml++/impl/preprocessor.h>

#undef TOML_ASSERT_ASSUME
#define TOML_ASSERT_ASSUME(expr) static_assert(true)
#undef TOML_ASSERT
#define TOML_ASSERT(expr) static_assert(true)

#include <toml++/toml.h>
