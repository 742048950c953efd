// The records of the sample database, read through the database library.
#pragma once

#include <string>

#include "fit/DcDevice.h"

namespace fittest {

inline constexpr int SampleCount = 10;

// Record `record` (from 1) of examples/DBTrans.xml, fields 0 to 42.
qimfit::Record SampleRecord(int record);
std::string SampleName(int record);

}  // namespace fittest
