// Whole files read and written as bytes, and texts taken line by line, for
// tests that compare what a program wrote or give it a file of their own.
#pragma once

#include <string>
#include <vector>

namespace qimtest {

// The file's bytes; throws std::runtime_error naming the path when it cannot be read.
std::string ReadFile(const std::string& path);
// Replaces the file with `bytes`; throws std::runtime_error naming the path on failure.
void WriteFile(const std::string& path, const std::string& bytes);
// The lines of a text, without their line ends; a last line without one counts.
std::vector<std::string> TextLines(const std::string& text);

}  // namespace qimtest
