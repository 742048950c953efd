/*
 * Drives the plug-in's exports on behalf of the tests, through one HostHarness and one temporary
 * folder that holds the database file. The constructor prepares component 0, and the wrappers that
 * need a component reuse it. Several of them put a marker in the output first, so that a test can
 * tell an export that wrote nothing from one that wrote something. Messages collect in the harness
 * window until TakeLines empties it.
 */
#include "tests/reliability/PluginHost.h"

#include <algorithm>
#include <filesystem>

#include "contract/PluginExports.h"
#include "platform/Text.h"
#include "tests/support/FileText.h"
#include "tests/support/TemporaryFolder.h"

namespace reltest {

std::vector<double> NpnNumbers()
{
    // Callers overwrite entries by position, so the order must stay: the tests set entry 0 to 2
    // for a PNP, and LoadCircuit replaces entries 24 (350 here) and 29 (3.7e-08 here).
    return {1,      0.002,  1e+23,   1e-06,   8e-07,  0.0002, 1.41e-05, 5e-07,   2e+25,  5e+21, 5e-09,
            1e-06,  1e-12,  5e-13,   2.2e-11, 7.3e-12, 8.4e-06, 1e-05,  0.3,     0.2,    10,    100,
            6,      200,    350,     2,       100,    30,     0.4,      3.7e-08, 1,      0.6,   75,
            40,     6,      0.5,     4.7e+21, 1.12,   2,      1.4e-14,  1e-14,   0.3,    0.1};
}

tabor::Record Stored(const std::string& name, std::vector<double> numbers)
{
    return tabor::Record{platform::FromUtf8(name), u"reliability test", std::move(numbers)};
}

// Not null, so that an export storing a null handle is still told apart from one storing nothing.
// It is a value to compare with, not a bitmap to use.
BitmapHandle UnsetBitmap() { return reinterpret_cast<BitmapHandle>(uintptr_t{0x5EED}); }

PluginHost::PluginHost()
{
    folder_ = qimtest::MakeTemporaryFolder("qimrel");
    harness = std::make_unique<qimtest::HostHarness>();
    harness->SetDatabaseFolder(folder_);
    PElectro(harness->owner.Handle(), harness->window.Handle(), 9, &harness->table);
    harness->ResizeComponents(1);
    harness->Prepare(0, 0);
}

PluginHost::~PluginHost()
{
    // The harness goes first: left to the member destructors, it would outlive the folder it was
    // pointed at.
    harness.reset();
    std::error_code ignored;
    // Gives the owner full rights again, since a folder without write permission could not be
    // emptied. Errors go into a code because an exception leaving a destructor would end the
    // program.
    std::filesystem::permissions(folder_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(folder_, ignored);
}

std::vector<std::string> PluginHost::FolderEntries() const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no specified order, so only sorted names can be compared with a
    // fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

void PluginHost::WriteBytes(const std::string& bytes) const { qimtest::WriteFile(DatabaseFile(), bytes); }

void PluginHost::WriteDatabase(const tabor::Database& database) const
{
    WriteBytes(tabor::SerializeDatabase(database));
}

std::string PluginHost::ReadBytes() const { return qimtest::ReadFile(DatabaseFile()); }

std::vector<std::string> PluginHost::TakeLines()
{
    std::vector<std::string> lines = harness->window.LinesUtf8();
    harness->window.Clear();
    return lines;
}

std::u16string PluginHost::List(int32_t capacity)
{
    // One unit more than announced, all filled with a non-zero marker; the length is bounded by
    // the whole buffer because a list without a terminator would otherwise be read past its end.
    std::vector<char16_t> buffer(static_cast<size_t>(capacity) + 1, u'\xBEEF');
    GetCompo(buffer.data(), capacity, 9, 0);
    return std::u16string(buffer.data(), platform::BoundedLength(buffer.data(), buffer.size()));
}

bool PluginHost::Make(uint16_t numCompo)
{
    harness->Prepare(0, numCompo);
    std::fill_n(Block(), TailleDpt / sizeof(double), kUnwritten);
    return MakeCompo(harness->owner.Handle(), 0, &harness->components, &harness->table, &harness->parameters, Block(), 9);
}

bool PluginHost::BlockUnwritten()
{
    // Covers the same range that Make and Change fill, so one changed double anywhere gives false.
    return std::all_of(Block(), Block() + TailleDpt / sizeof(double), [](double v) { return v == kUnwritten; });
}

bool PluginHost::Change(uint16_t numCompo)
{
    harness->Prepare(0, numCompo);
    std::fill_n(Block(), TailleDpt / sizeof(double), kUnwritten);
    // Passed on as it comes: true means failure here, the opposite of Make.
    return ChangeCompo(harness->owner.Handle(), 0, 0, &harness->components, &harness->table, &harness->parameters, 9);
}

std::u16string PluginHost::Info(uint16_t numCompo, bool* written)
{
    // Only the record number changes; the data block keeps what the last Make or Change left in
    // it.
    harness->components[0].RNumCompo = numCompo;
    // The first unit decides: an empty text that was written has a terminator there, so it gives
    // *written true, while a remaining marker gives false.
    std::vector<char16_t> buffer(4096, u'\xBEEF');
    InfoCompo(nullptr, 0, 0, &harness->components, &harness->table, &harness->parameters, buffer.data(),
              static_cast<int32_t>(buffer.size()), 9);
    *written = buffer[0] != u'\xBEEF';
    return *written ? std::u16string(buffer.data()) : std::u16string();
}

std::vector<std::u16string> PluginHost::Print(int32_t limit)
{
    std::vector<std::u16string> lines;
    for (int32_t line = 0; line < limit; ++line) {
        char16_t buffer[512];
        bool fin = false;
        double x = 0;
        double y = 0;
        PrintCompo(0, buffer, 512, line, 9, 0, &x, &y, &fin);
        // Tested before the text is kept, so whatever the call that sets fin put in the buffer is
        // not returned as a line.
        if (fin)
            break;
        lines.emplace_back(buffer);
    }
    return lines;
}

std::u16string PluginHost::PrintLine(int32_t line, bool* fin)
{
    // Zeroed, so that a call that writes nothing gives an empty string. Unlike Print, the text is
    // returned even when *fin is set.
    char16_t buffer[512] = {};
    double x = 0;
    double y = 0;
    *fin = false;
    PrintCompo(0, buffer, 512, line, 9, 0, &x, &y, fin);
    return buffer;
}

BitmapHandle PluginHost::Image(int32_t num)
{
    BitmapHandle bitmap = UnsetBitmap();
    ImagCompo(num, &bitmap, 0);
    return bitmap;
}

BitmapHandle PluginHost::Data(uint16_t numCompo)
{
    harness->components[0].RNumCompo = numCompo;
    BitmapHandle bitmap = UnsetBitmap();
    DonneCompo(&bitmap, &harness->components[0], false);
    return bitmap;
}

std::string Utf8(const std::u16string& text) { return platform::ToUtf8(text); }

bool Contains(const std::vector<std::string>& lines, const std::string& fragment)
{
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(fragment) != std::string::npos; });
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string all;
    for (const std::string& line : lines)
        all += line + "\n";
    return all;
}

}  // namespace reltest
