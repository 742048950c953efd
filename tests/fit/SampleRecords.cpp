#include "tests/fit/SampleRecords.h"

#include <stdexcept>

#include "family/tabor/TaborApi.h"
#include "platform/Text.h"

namespace fittest {

namespace {

void LoadSample()
{
    const std::u16string folder = platform::FromUtf8(std::string(QIM_SOURCE_DIR) + "/examples");
    tabor::SetFolderDB(folder.c_str());
    int32_t fields = 0;
    if (tabor::LoadDB(u"DBTrans.xml", &fields) < SampleCount || fields < qimtra::TransistorFieldCount)
        throw std::runtime_error("the sample database cannot be loaded");
}

}  // namespace

qimfit::Record SampleRecord(int record)
{
    LoadSample();
    qimfit::Record r{};
    const bool read = tabor::ReadNumDB(record, r.data(), qimtra::TransistorFieldCount - 1);
    tabor::CloseDB();
    if (!read)
        throw std::runtime_error("sample record " + std::to_string(record) + " cannot be read");
    return r;
}

std::string SampleName(int record)
{
    LoadSample();
    char16_t name[tabor::kTextFieldUnits + 1] = {};
    const bool read = tabor::ReadPCharDB(record, 1, name);
    tabor::CloseDB();
    if (!read)
        throw std::runtime_error("sample record " + std::to_string(record) + " has no name");
    return platform::ToUtf8(name);
}

}  // namespace fittest
