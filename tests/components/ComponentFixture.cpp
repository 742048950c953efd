/*
 * Gives component tests sample transistor records, a simulated host and checks on pictures and
 * text buffers. OpenWith writes the records to a temporary database folder, and Open builds a host
 * with three libraries on it and starts the plugin through PElectro. A test then fills component 0
 * with Place and runs MakeCompo on it through Make. TearDown drops the host before it deletes the
 * folders.
 */
#include "tests/components/ComponentFixture.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "family/tabor/Database.h"
#include "contract/PluginExports.h"
#include "platform/Export.h"
#include "platform/Text.h"
#include "platform/Program.h"
#include "plugin/Resources.h"
#include "tests/support/Pictures.h"

// The "math library" of tests that name this program as quorvis.dll: a
// formatter with a known output, so that summaries can be checked exactly.
QIM_EXPORT void FloatToStrQim(double value, char16_t* buffer, int32_t maxChars)
{
    char text[64];
    // The value 1234.5 gives "<1.2345e+03>". Even the longest double in this format is far shorter
    // than the 64 characters available.
    std::snprintf(text, sizeof text, "<%.4e>", value);
    platform::CopyBounded(buffer, maxChars, platform::FromUtf8(text));
}

namespace comptest {

std::vector<double> NpnNumbers()
{
    // The position of each number matters, because With replaces one by its index: index 20 holds
    // 10 and index 21 holds 100. Index 0 is the type, 1 for NPN.
    return {1,      0.002,  1e+23,   1e-06,   8e-07,  0.0002, 1.41e-05, 5e-07,   2e+25,  5e+21, 5e-09,
            1e-06,  1e-12,  5e-13,   2.2e-11, 7.3e-12, 8.4e-06, 1e-05,  0.3,     0.2,    10,    100,
            6,      200,    350,     2,       100,    30,     0.4,      3.7e-08, 1,      0.6,   75,
            40,     6,      0.5,     4.7e+21, 1.12,   2,      1.4e-14,  1e-14,   0.3,    0.1};
}

std::vector<double> PnpNumbers()
{
    std::vector<double> numbers = NpnNumbers();
    numbers[0] = 2;
    return numbers;
}

Stored Npn(const std::string& name) { return Stored{name, NpnNumbers()}; }
Stored Pnp(const std::string& name) { return Stored{name, PnpNumbers()}; }

// The record is taken by value, so the caller's copy is unchanged and calls can be nested. An
// index outside the list, negative ones included, throws std::out_of_range.
Stored With(Stored base, int index, double value)
{
    base.numbers.at(static_cast<size_t>(index)) = value;
    return base;
}

std::string WriteDatabase(const std::vector<Stored>& records)
{
    // The file is written by the database library's own writer, so that it is
    // always in the format that the library reads.
    tabor::Database database;
    for (const Stored& record : records)
        database.records.push_back(
            tabor::Record{platform::FromUtf8(record.name), platform::FromUtf8(record.text), record.numbers});
    const std::string folder = qimtest::TemporaryDatabaseFolder();
    std::ofstream file(std::filesystem::path(folder) / "DBTrans.xml", std::ios::trunc | std::ios::binary);
    file << tabor::SerializeDatabase(database);
    // The stream is closed as the function returns, so the file is complete when the caller gets
    // the folder.
    return folder;
}

std::string FakeTabor(const std::string& missingEntry) { return platform::SharedLibraryFile("fake_tabor_no_" + missingEntry); }

std::string MathWithoutFormatter()
{
    const std::string fake = platform::SharedLibraryFile("fake_quorvis_no_FloatToStrQim");
    // The existence check uses the full path, but the bare file name is returned.
    if (std::filesystem::exists(qimtest::BinaryPath(fake)))
        return fake;
    return kTabor;  // any library without the formatter serves
}

void ComponentTest::TearDown()
{
    // The host must go first, so that it no longer uses the folders. A deletion that fails is
    // ignored and does not fail the test.
    host.reset();
    for (const std::string& folder : folders_) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
}

void ComponentTest::Open(const std::string& folder, const std::string& tabor, const std::string& math)
{
    // Without this reset, the new host would be constructed while the previous one still existed,
    // as the assignment destroys the old one last.
    host.reset();
    host = std::make_unique<qimtest::HostHarness>(std::vector<qimtest::LibraryEntry>{
        {u"qimtra.dll", kSelf, qimtest::KindQimTra},
        {u"quorvis.dll", math, qimtest::KindQuorvis},
        {u"tabor.dll", tabor, qimtest::KindTabor},
    });
    // Set before PElectro, so that anything read during start-up comes from this test's folder.
    host->SetDatabaseFolder(folder);
    PElectro(host->owner.Handle(), host->window.Handle(), 9, &host->table);
    host->ResizeComponents(2);
}

void ComponentTest::OpenWith(const std::vector<Stored>& records, const std::string& tabor,
                             const std::string& math)
{
    // The folder is recorded before Open runs, so that TearDown removes it even if opening fails.
    folders_.push_back(WriteDatabase(records));
    Open(folders_.back(), tabor, math);
}

AComposant& ComponentTest::Place(uint16_t numCompo, const char16_t* pins)
{
    AComposant& component = host->Prepare(0, numCompo);
    platform::SetFieldText(component.ADonne[0], 16, pins);
    return component;
}

bool ComponentTest::Make(uint16_t i)
{
    return MakeCompo(host->owner.Handle(), i, &host->components, &host->table, &host->parameters, host->DataBlock(i), 9);
}

std::string Text(const char16_t* text) { return qimtest::Utf8(text); }

bool SameAsResource(BitmapHandle bitmap, const char* resource)
{
    BitmapHandle reference = qimtra::LoadBitmapResource(resource);
    // An unset handle is never passed to the comparison. Only the reference loaded here is
    // deleted; the bitmap under test remains the caller's.
    const bool same = bitmap != kUnsetBitmap && qimtest::SamePicture(bitmap, reference);
    platform::DeleteBitmap(reference);
    return same;
}

void CheckCapacities(const std::u16string& full, const std::function<void(char16_t*, int32_t)>& write)
{
    constexpr char16_t kMarker = u'\xBEEF';
    const auto n = static_cast<int32_t>(full.size());
    // For "abc", capacity 3 must give "ab" and a terminator, and capacity 4 the whole text.
    // Capacities 0 and -1 must leave the buffer untouched.
    for (int32_t size : {0, -1, 1, n, n + 1, n + 7}) {
        SCOPED_TRACE("capacity " + std::to_string(size));
        // The buffer is 9 units longer than the largest capacity tried, so a write past the limit
        // shows up as a lost marker.
        std::vector<char16_t> buffer(static_cast<size_t>(n) + 16, kMarker);
        write(buffer.data(), size);
        size_t written = 0;
        if (size > 0) {
            const std::u16string expected = full.substr(0, static_cast<size_t>(size - 1));
            EXPECT_EQ(Text(std::u16string(buffer.data(), expected.size()).c_str()), Text(expected.c_str()));
            EXPECT_EQ(buffer[expected.size()], u'\0');
            written = expected.size() + 1;
        }
        for (size_t k = written; k < buffer.size(); ++k)
            ASSERT_EQ(buffer[k], kMarker) << "unit " << k << " was written";
    }
}

}  // namespace comptest
