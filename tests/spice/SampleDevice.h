// The model's device of a sample record (examples/DBTrans.xml), made by the
// model's builder from the stored fields: what the exported subcircuit is
// compared with at the inner junction voltages ngspice finds.
#pragma once

#include "model/Device.h"

namespace spicetest {

qimtra::Device SampleDevice(int record, double TempC_degC);

// The datasheet's saturation test: the base current of its first Vce(sat)
// point (examples/datasheets/<name>.toml).
double SaturationTestIb_A(const std::string& name);

}  // namespace spicetest
