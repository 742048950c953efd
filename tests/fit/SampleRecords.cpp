/*
 * Reads the records of a DBTrans.xml through the tabor calls and hands single sample records to
 * the tests. ReadAllRecords sets the folder, loads the file, reads the records by number from 1
 * and closes the database, and ReadRecord works only between that load and close. The helpers for
 * one record go through SampleStored, which loads the whole sample database again on each call, so
 * no state is kept here between calls.
 */
#include "tests/fit/SampleRecords.h"

#include <algorithm>
#include <stdexcept>

#include "family/tabor/TaborApi.h"
#include "platform/Text.h"

namespace fittest {

namespace {

std::string SampleFolder() { return std::string(QIM_SOURCE_DIR) + "/examples"; }

StoredRecord ReadRecord(int32_t k)
{
    StoredRecord r;
    char16_t text[tabor::kTextFieldUnits + 1] = {};
    bool read = tabor::ReadPCharDB(k, 1, text);
    r.name = platform::ToUtf8(text);
    read = read && tabor::ReadPCharDB(k, 2, text);
    r.text = platform::ToUtf8(text);
    const int32_t count = tabor::NumCountDB(k);
    r.numbers.assign(static_cast<size_t>(std::max(count, 0)), 0.0);
    // Passes count - 1, the last index of r.numbers: 42 for 43 numbers. A count of zero or less
    // stops the chain before this call, so a record without numbers counts as unreadable.
    read = read && count > 0 && tabor::ReadNumDB(k, r.numbers.data(), static_cast<int64_t>(count) - 1);
    if (!read)
        throw std::runtime_error("record " + std::to_string(k) + " cannot be read");
    return r;
}

// The sample's record `record`; throws unless the sample holds all its records.
StoredRecord SampleStored(int record)
{
    const std::vector<StoredRecord> records = ReadAllRecords(SampleFolder());
    if (records.size() < static_cast<size_t>(SampleCount) || record < 1 || static_cast<size_t>(record) > records.size())
        throw std::runtime_error("the sample database has no record " + std::to_string(record));
    // Records count from 1 and the vector from 0: record 3 is at index 2.
    return records[static_cast<size_t>(record) - 1];
}

}  // namespace

std::vector<StoredRecord> ReadAllRecords(const std::string& folder)
{
    tabor::SetFolderDB(platform::FromUtf8(folder).c_str());
    int32_t fields = 0;
    const int32_t count = tabor::LoadDB(u"DBTrans.xml", &fields);
    if (count <= 0)
        throw std::runtime_error("the database in " + folder + " cannot be loaded");
    std::vector<StoredRecord> out;
    try {
        for (int32_t k = 1; k <= count; ++k)
            out.push_back(ReadRecord(k));
    } catch (...) {
        // ReadRecord throws on an unreadable record, and the database must be closed on that path
        // too.
        tabor::CloseDB();
        throw;
    }
    tabor::CloseDB();
    return out;
}

qimfit::StoredFields SampleRecord(int record)
{
    const StoredRecord stored = SampleStored(record);
    qimfit::StoredFields r{};
    if (stored.numbers.size() < r.size())
        throw std::runtime_error("sample record " + std::to_string(record) + " has too few numbers");
    // Numbers beyond the size of StoredFields are dropped.
    std::copy_n(stored.numbers.begin(), r.size(), r.begin());
    return r;
}

std::string SampleName(int record) { return SampleStored(record).name; }

std::string SampleDatasheetPath(const std::string& part)
{
    return SampleFolder() + "/datasheets/" + part + ".toml";
}

}  // namespace fittest
