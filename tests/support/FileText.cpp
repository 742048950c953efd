/*
 * Reads and writes whole files as bytes, with UTF-8 paths and exceptions on failure, and splits
 * texts into lines.
 */
#include "tests/support/FileText.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/FilePath.h"

namespace qimtest {

std::string ReadFile(const std::string& path)
{
    // Binary mode keeps line ends as they are stored; text mode on Windows would turn CRLF into
    // LF.
    std::ifstream in(platform::PathFromUtf8(path), std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::ostringstream content;
    // For an empty file this sets the failbit of content, but str() still returns the empty
    // string.
    content << in.rdbuf();
    return content.str();
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(platform::PathFromUtf8(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::vector<std::string> TextLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // "a\nb" and "a\nb\n" both give two lines, and an empty text gives none.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

}  // namespace qimtest
