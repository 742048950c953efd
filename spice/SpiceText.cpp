/*
 * Turns numbers, record names and descriptions into text that can be pasted into a netlist.
 */
#include "spice/SpiceText.h"

#include <charconv>
#include <cstdio>

namespace qimspice {

std::string Number(double value)
{
    char text[32];
    // to_chars ignores the locale, so the decimal mark is a point, and the shortest form of a
    // double fits in 32 characters.
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string SpiceName(std::string_view recordName, int record)
{
    std::string name;
    bool any = false;
    for (const char c : recordName) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        // Works byte by byte, so a two-byte UTF-8 letter becomes two underscores; "A/B" gives
        // "A_B".
        name += plain ? c : '_';
        any = any || plain;
    }
    return any ? name : "QIMTRA_" + std::to_string(record);
}

std::string CommentText(std::string_view text)
{
    std::string out(text);
    // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative there and
    // be blanked.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = ' ';
    return out;
}

std::string Celsius(double TempC_degC)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", TempC_degC);
    return std::string(text) + " \u00b0C";
}

}  // namespace qimspice
