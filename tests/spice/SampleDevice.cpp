/*
 * Reads the sample folder's XML and TOML files as plain text with searches and regular
 * expressions, and reports what it can't find as a test failure while still returning a value.
 */
#include "tests/spice/SampleDevice.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tests/spice/Programs.h"

namespace spicetest {

qimtra::Device SampleDevice(int record, double TempC_degC)
{
    const std::string xml = ReadFile(SampleFolder() + "/DBTrans.xml");
    size_t at = 0;
    // Records count from 1: each pass moves to the next opening tag, so record 2 stops at the
    // second block.
    for (int k = 0; k < record; ++k)
        at = xml.find("<numbers>", at + 1);
    const std::string numbers = xml.substr(at, xml.find("</numbers>", at) - at);
    qimtra::StoredFields fields{};
    const std::regex line(R"((\d+): (\S+))");
    // A line "18: 0.299797" sets fields[18]; indexes not listed stay zero.
    for (auto m = std::sregex_iterator(numbers.begin(), numbers.end(), line); m != std::sregex_iterator(); ++m)
        fields.at(static_cast<size_t>(std::stoi((*m)[1]))) = std::stod((*m)[2]);
    const std::optional<qimtra::Device> device = qimtra::Device::FromRecord(fields.data(), TempC_degC);
    EXPECT_TRUE(device.has_value()) << "record " << record;
    return device.value_or(qimtra::Device());
}

double SaturationTestIb_A(const std::string& name)
{
    const std::string toml = ReadFile(SampleFolder() + "/datasheets/" + name + ".toml");
    std::smatch m;
    // Takes the first vce_sat table only, and needs ib right after ic.
    if (!std::regex_search(toml, m, std::regex(R"(\[\[vce_sat\]\]\s*ic = \S+\s*ib = (\S+))"))) {
        ADD_FAILURE() << "no vce_sat point in " << name;
        return 0.0;
    }
    return std::stod(m[1]);
}

}  // namespace spicetest
