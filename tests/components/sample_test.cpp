// A host's session on the sample database with the real family libraries:
// every component service in the order a host uses them.
#include <cstring>
#include <filesystem>

#include "contract/SharedArray.h"
#include "contract/PluginExports.h"
#include "tests/components/ComponentFixture.h"

using namespace comptest;

namespace {

// Splits a list in which each item ends with ';' and begins with one code letter: "PTransistor;"
// gives "Transistor". Text after the last ';' is ignored, and an empty list gives no items.
std::vector<std::string> Names(const std::string& list)
{
    std::vector<std::string> items;
    size_t start = 0;
    for (size_t end = list.find(';'); end != std::string::npos; end = list.find(';', start)) {
        items.push_back(list.substr(start + 1, end - start - 1));  // without the code letter
        start = end + 1;
    }
    return items;
}

}  // namespace

TEST(SampleSession, EveryServiceOnTheSampleDatabase)
{
    const std::string folder = qimtest::TemporaryDatabaseFolder();
    qimtest::HostHarness host;  // the real quorvis, tabor and kp17
    host.SetDatabaseFolder(folder);
    PElectro(host.owner.Handle(), host.window.Handle(), 9, &host.table);

    std::u16string list(20000, u'\0');
    GetCompo(list.data(), static_cast<int32_t>(list.size()), 9, 0);
    const std::vector<std::string> items = Names(Text(list.c_str()));
    // The caption and ten transistors. Stopping here matters, because the lines below take
    // items[0] and everything after it.
    ASSERT_EQ(items.size(), 11u);
    EXPECT_EQ(items[0], "Transistor");
    const std::vector<std::string> names(items.begin() + 1, items.end());

    // The printed listing is the list: heading, names, identity, end.
    for (size_t line = 0; line <= names.size() + 2; ++line) {
        std::u16string text(200, u'\0');
        double x = 0, y = 0;
        bool fin = false;
        PrintCompo(0, text.data(), 200, static_cast<int32_t>(line), 9, 0, &x, &y, &fin);
        EXPECT_EQ(fin, line == names.size() + 2) << line;
        if (line >= 1 && line <= names.size()) {
            EXPECT_EQ(Text(text.c_str()), names[line - 1]);
        }
    }

    host.ResizeComponents(static_cast<int64_t>(names.size()));
    std::vector<double> types;
    for (uint16_t n = 0; n < names.size(); ++n) {
        SCOPED_TRACE(names[n]);
        // Component n is placed on record n, so the same number serves as both indices in the
        // calls below.
        AComposant& c = host.Prepare(n, n);
        ASSERT_TRUE(MakeCompo(host.owner.Handle(), n, &host.components, &host.table, &host.parameters,
                              host.DataBlock(n), 9));
        // MakeCompo has just filled the block, and its first value is the type. The images, the
        // summary and the later moves are all checked against it.
        const double type = host.DataBlock(n)[0];
        types.push_back(type);
        const char* image = type == 1.0 ? "NPN" : "PNP";

        BitmapHandle listed = nullptr, placed = nullptr;
        // ImagCompo counts records from 1 and keeps 0 for the family image, hence n + 1.
        // DonneCompo takes the record from the component itself.
        ImagCompo(n + 1, &listed, 0);
        DonneCompo(&placed, &c, true);
        EXPECT_TRUE(SameAsResource(listed, image));
        EXPECT_TRUE(SameAsResource(placed, image));
        SupImage(&listed);
        SupImage(&placed);
        EXPECT_EQ(listed, nullptr);

        std::u16string summary(500, u'\0');
        InfoCompo(nullptr, n, 0, &host.components, &host.table, &host.parameters, summary.data(), 500, 9);
        const std::string expected = std::string(type == 1.0 ? "NPN " : "PNP ") + names[n] + ";Is0=";
        EXPECT_EQ(Text(summary.c_str()).rfind(expected, 0), 0u) << Text(summary.c_str());

        // One of the 46 values is spoiled after the copy is taken. ChangeCompo must then rebuild
        // the block from the same record, giving exactly the values MakeCompo gave.
        const std::vector<double> made(host.DataBlock(n), host.DataBlock(n) + 46);
        host.DataBlock(n)[43] = 0;
        EXPECT_FALSE(ChangeCompo(nullptr, n, n, &host.components, &host.table, &host.parameters, 9));
        EXPECT_EQ(std::vector<double>(host.DataBlock(n), host.DataBlock(n) + 46), made);
        EXPECT_FALSE(OpenCompo(nullptr, n, &host.components, &host.table, &host.parameters, 9));
    }

    // Component 0 moves to every stored transistor of its own type and no other.
    for (uint16_t target = 0; target < names.size(); ++target) {
        SCOPED_TRACE(names[target]);
        // Read anew for each target, because an accepted move changes the record. After a refused
        // one the component must still be on the last accepted record, not back on record 0.
        const uint16_t before = host.components[0].RNumCompo;
        EXPECT_FALSE(NumChgCompo(nullptr, 0, 0, &host.components, &host.table, &host.parameters, true, 0, target));
        const uint16_t expected = types[target] == types[0] ? target : before;
        EXPECT_EQ(host.components[0].RNumCompo, expected);
        EXPECT_EQ(host.DataBlock(0)[0], types[0]);
    }
    // The message is built only when the check fails, so front() is not called on an empty log.
    EXPECT_TRUE(host.window.Lines().empty()) << Text(host.window.Lines().front().c_str());
    EXPECT_TRUE(host.window.AllBuffersReturned());

    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
