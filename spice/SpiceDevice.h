// A placed transistor as the SPICE writers see it: the model's own device of
// the placed component (its data block and its eight lines, read by name), the
// record it came from, and the bench's default settings that the card is
// fitted over.
#pragma once

#include <cstdint>
#include <string>

#include "model/Device.h"
#include "testbench/TestBench.h"

namespace qimspice {

using qimtra::Element;
using qimtra::Junction;
using qimtra::JunctionData;

struct SpiceDevice {
    int32_t record = 0;  // from 1
    std::string name;    // the record's name, UTF-8
    std::string text;    // the record's description, UTF-8
    qimtra::Device device;
    qimtra::BenchSettings bench;  // the bench's defaults for the record

    bool Npn() const { return device.Npn(); }
    qimtra::CoreData Core() const { return device.Core(); }
    JunctionData Be() const { return device.JunctionOf(Junction::BaseEmitter); }
    JunctionData Bc() const { return device.JunctionOf(Junction::BaseCollector); }
    double Resistance_Ohm(Element e) const { return device.Resistance_Ohm(e); }
};

}  // namespace qimspice
