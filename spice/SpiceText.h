// Text helpers of the SPICE writers: numbers that read back bit for bit,
// names a netlist accepts, comment lines that stay comments.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qimspice {

// The shortest text that reads back as the same double ("1e-14", "0.3").
std::string Number(double value);

// A model or subcircuit name: the record's name with every character that a
// netlist does not take in a name replaced by '_'; "QIMTRA_<record>" when
// nothing is left.
std::string SpiceName(std::string_view recordName, int record);

// The names of several records in one library, each SPICE can tell from every
// other: SpiceName, and for a name that SPICE, which does not tell upper from
// lower case, already has, the name with "_<record>" (and "_2", "_3", ... should
// that too be taken), never one that another record's name is.
struct NamedRecord {
    std::string_view name;
    int record;
};
std::vector<std::string> UniqueSpiceNames(const std::vector<NamedRecord>& records);

// Text for a comment line: control characters (line breaks among them) become blanks.
std::string CommentText(std::string_view text);

// A temperature as the headers give it: "25 °C".
std::string Celsius(double TempC_degC);

}  // namespace qimspice
