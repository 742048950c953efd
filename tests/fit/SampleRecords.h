// The records of the sample database, read through the database library, and
// the datasheets beside it.
#pragma once

#include <string>
#include <vector>

#include "fit/ModelDevice.h"

namespace fittest {

inline constexpr int SampleCount = 10;

// A record as the database library gives it: name, text and every number.
struct StoredRecord {
    std::string name, text;
    std::vector<double> numbers;
    bool operator==(const StoredRecord&) const = default;
};

// Every record of the DBTrans.xml in `folder`; throws when the file cannot be
// loaded or a record cannot be read.
std::vector<StoredRecord> ReadAllRecords(const std::string& folder);

// StoredFields `record` (from 1) of examples/DBTrans.xml, fields 0 to 42.
qimfit::StoredFields SampleRecord(int record);
std::string SampleName(int record);

// examples/datasheets/`part`.toml.
std::string SampleDatasheetPath(const std::string& part);

}  // namespace fittest
