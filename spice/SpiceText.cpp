/*
 * Makes text that a netlist can take: numbers, names, comment lines and temperatures.
 * UniqueSpiceNames builds on SpiceName in two passes, first collecting each plain name with its
 * case folded, then renaming the duplicates.
 */
#include "spice/SpiceText.h"

#include <charconv>
#include <cstdio>
#include <set>

namespace qimspice {

std::string Number(double value)
{
    // The longest shortest form of a double has 24 characters ("-2.2250738585072014e-308"), so 32
    // are enough and the error code is not checked.
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string SpiceName(std::string_view recordName, int record)
{
    std::string name;
    bool any = false;
    for (const char c : recordName) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        name += plain ? c : '_';
        any = any || plain;
    }
    return any ? name : "QIMTRA_" + std::to_string(record);
}

namespace {

std::string Folded(std::string name)
{
    for (char& c : name)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return name;
}

}  // namespace

std::vector<std::string> UniqueSpiceNames(const std::vector<NamedRecord>& records)
{
    std::vector<std::string> names;
    std::set<std::string> reserved;  // every plain name, folded: no suffix may land on one
    for (const NamedRecord& r : records) {
        names.push_back(SpiceName(r.name, r.record));
        reserved.insert(Folded(names.back()));
    }
    std::set<std::string> used;
    for (size_t k = 0; k < names.size(); ++k) {
        // The first holder keeps its name. For records 1 "A", 2 "a" and 3 "a_2", the second would
        // become "a_2"; that is reserved, so it becomes "a_2_2".
        if (used.insert(Folded(names[k])).second)
            continue;
        const std::string base = names[k] + "_" + std::to_string(records[k].record);
        std::string candidate = base;
        for (int n = 2; reserved.count(Folded(candidate)) != 0 || used.count(Folded(candidate)) != 0; ++n)
            candidate = base + "_" + std::to_string(n);
        used.insert(Folded(candidate));
        names[k] = candidate;
    }
    return names;
}

std::string CommentText(std::string_view text)
{
    std::string out(text);
    // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed, and be
    // blanked.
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
