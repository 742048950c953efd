// The database file loader on arbitrary bytes. A file is either refused with a
// message and no records, or accepted; an accepted database must save to a file
// that loads back to the same database (names, texts, every number's bits), and
// an accepted file holds nothing that would end a text unseen.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "family/tabor/Database.h"
#include "tests/fuzz/FuzzCheck.h"

namespace {

bool SameNumber(double a, double b)
{
    if (a != a && b != b)
        return true;  // NaN payloads are not kept
    uint64_t x = 0;
    uint64_t y = 0;
    std::memcpy(&x, &a, sizeof a);
    std::memcpy(&y, &b, sizeof b);
    return x == y;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    tabor::Database loaded;
    std::string error;
    if (!tabor::ParseDatabase(bytes, "fuzz.xml", &loaded, &error)) {
        QIM_FUZZ_CHECK(loaded.records.empty(), "a refused file left records behind");
        QIM_FUZZ_CHECK(!error.empty(), "a refused file gave no message");
        QIM_FUZZ_CHECK(error.find("fuzz.xml") != std::string::npos, "the message does not name the file");
        return 0;
    }
    // A NUL byte would end a text where it stands: no accepted file may hold one.
    QIM_FUZZ_CHECK(std::memchr(data, 0, size) == nullptr, "a file with a NUL byte was accepted");
    const std::string saved = tabor::SerializeDatabase(loaded);
    tabor::Database again;
    std::string againError;
    QIM_FUZZ_CHECK(tabor::ParseDatabase(saved, "saved.xml", &again, &againError),
                   "an accepted database saves to a file that is refused: " + againError);
    QIM_FUZZ_CHECK(again.records.size() == loaded.records.size(), "the saved file has another record count");
    for (size_t r = 0; r < loaded.records.size(); ++r) {
        const tabor::Record& a = loaded.records[r];
        const tabor::Record& b = again.records[r];
        QIM_FUZZ_CHECK(a.name == b.name, "record " + std::to_string(r + 1) + ": the name changed on saving");
        QIM_FUZZ_CHECK(a.text == b.text, "record " + std::to_string(r + 1) + ": the text changed on saving");
        QIM_FUZZ_CHECK(a.numbers.size() == b.numbers.size(),
                       "record " + std::to_string(r + 1) + ": the field count changed on saving");
        for (size_t k = 0; k < a.numbers.size(); ++k)
            QIM_FUZZ_CHECK(SameNumber(a.numbers[k], b.numbers[k]),
                           "record " + std::to_string(r + 1) + " field " + std::to_string(k) +
                               ": the number changed on saving");
    }
    return 0;
}
