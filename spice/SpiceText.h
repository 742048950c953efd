// Text helpers of the SPICE writers: numbers that read back bit for bit,
// names a netlist accepts, comment lines that stay comments.
#pragma once

#include <string>
#include <string_view>

namespace qimspice {

// The shortest text that reads back as the same double ("1e-14", "0.3").
std::string Number(double value);

// A model or subcircuit name: the record's name with every character that a
// netlist does not take in a name replaced by '_'; "QIMTRA_<record>" when
// nothing is left.
std::string SpiceName(std::string_view recordName, int record);

// Text for a comment line: control characters (line breaks among them) become blanks.
std::string CommentText(std::string_view text);

// A temperature as the headers give it: "25 °C".
std::string Celsius(double TempC_degC);

}  // namespace qimspice
