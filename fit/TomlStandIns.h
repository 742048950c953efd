// A fault of the TOML parser sidestepped. toml++ 3.3.0 asks its table of
// non-ASCII whitespace about characters it meets in keys, after values and in
// multi-line texts, and for 3,019 code points (U+00A1 to U+0499, U+2C5E to
// U+2FFF, U+3001 to U+3057, U+FB26 to U+FEFE) that table runs into code marked
// unreachable: undefined behaviour on inputs as plain as `x = °`. The parser is
// therefore given each of them as a private-use character (from U+E000 on),
// which TOML treats alike (no whitespace, no key character, one column), and
// the texts it returns get the originals back.
#pragma once

#include <string>
#include <string_view>

namespace qimfit {

// The text with every such code point replaced by its stand-in. False, with
// the line and column (from 1) of the first one, when the text itself holds a
// stand-in character, which could not be told apart.
bool WithStandIns(std::string_view text, std::string* out, int* line, int* column);

// The originals in place of the stand-ins (a name, a text, a message).
std::string WithoutStandIns(std::string_view text);

}  // namespace qimfit
