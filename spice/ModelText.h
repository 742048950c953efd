// The two forms of a stored transistor for SPICE simulators, each with the
// comment header that names the part, its record, the temperature and what
// the form does not carry; and a library of several.
#pragma once

#include <string>
#include <vector>

#include "spice/SpiceDevice.h"

namespace qimspice {

enum class SpiceForm {
    Card,        // the card of the smaller predicted deviation, VBIC or Gummel-Poon
    GummelPoon,  // a Gummel-Poon .model card that approximates the model
    Vbic,        // a VBIC .model card (LEVEL=4) that approximates it, avalanche included
    Subcircuit,  // a subcircuit with behavioural sources that reproduces it
};

// One device in the form asked for, header included; `TempC` is the
// temperature the card's Early voltages are fitted at, which both headers state.
std::string WriteModel(const SpiceDevice& d, SpiceForm form, double TempC_degC, const std::string& name);

// A record that was left out of a library, and why.
struct LeftOut {
    int record;
    std::string name;
    std::string reason;
};

// Every device in one text, under a library header; names made unique.
std::string WriteLibrary(const std::vector<SpiceDevice>& devices, const std::vector<LeftOut>& leftOut,
                         SpiceForm form, double TempC_degC);

}  // namespace qimspice
