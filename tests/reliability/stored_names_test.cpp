// What the host's lists are made of: stored names that hold the list's own
// separator, more records than a placed component can name, a print listing
// longer than its buffer, and a library table whose database handle is no
// loaded library. No stored name may shift the list, and every cut is reported.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "contract/SharedArray.h"
#include "contract/PluginExports.h"
#include "platform/Text.h"
#include "tests/reliability/PluginHost.h"

using namespace reltest;
using platform::TerminatedItems;

TEST(StoredNames, ASemicolonInANameShiftsNoItemOfTheListOrThePrint)
{
    PluginHost host;
    std::vector<double> pnp = NpnNumbers();
    pnp[0] = 2;
    tabor::Database database;
    database.records.push_back(Stored("2N2222;A;B"));
    database.records.push_back(Stored("BC557", pnp));
    database.records.push_back(Stored(";"));
    host.WriteDatabase(database);

    const std::vector<std::u16string> items = TerminatedItems(host.List());
    ASSERT_EQ(items.size(), 4u) << Utf8(host.List());
    EXPECT_EQ(items[1], u"I2N2222,A,B");
    EXPECT_EQ(items[2], u"IBC557");
    EXPECT_EQ(items[3], u"I,");

    // The second item names record 2, and placing it places record 2.
    ASSERT_TRUE(host.Make(1)) << Joined(host.TakeLines());
    EXPECT_EQ(host.Block()[0], 2.0);

    const std::vector<std::u16string> printed = host.Print();
    ASSERT_EQ(printed.size(), 5u);
    EXPECT_EQ(printed[1], u"2N2222,A,B");
    EXPECT_EQ(printed[2], u"BC557");
    EXPECT_EQ(printed[3], u",");

    // The summary's items too: the name is its first.
    bool written = false;
    const std::u16string info = host.Info(0, &written);
    ASSERT_TRUE(written);
    EXPECT_EQ(info.substr(0, info.find(u';')), u"NPN 2N2222,A,B");
    EXPECT_EQ(TerminatedItems(info).size(), 4u) << Utf8(info);
    EXPECT_EQ(host.TakeLines(), std::vector<std::string>{});
}

TEST(StoredNames, NoMoreRecordsAreListedThanAPlacedComponentCanName)
{
    PluginHost host;
    constexpr int kRecords = 65536 + 10;
    tabor::Database database;
    for (int r = 1; r <= kRecords; ++r)
        database.records.push_back(tabor::Record{platform::FromUtf8("T" + std::to_string(r)), u"", {}});
    host.WriteDatabase(database);

    const std::vector<std::u16string> items = TerminatedItems(host.List(4 << 20));
    ASSERT_EQ(items.size(), 1u + 65536u);
    EXPECT_EQ(items.back(), u"IT65536");  // RNumCompo 65535, the largest
    const std::vector<std::string> lines = host.TakeLines();
    ASSERT_EQ(lines.size(), 1u) << Joined(lines);
    EXPECT_EQ(lines[0], "0101;QimTra.dll;DBTrans.xml: 65546 records; only the first 65536 are listed, "
                        "as a placed component can name no more");
}

TEST(StoredNames, APrintCutAtItsCapacityIsReported)
{
    PluginHost host;
    constexpr int kRecords = 2500;
    tabor::Database database;
    for (int r = 1; r <= kRecords; ++r) {
        std::string name = "R" + std::to_string(r) + "-";
        name.resize(126, 'x');
        database.records.push_back(tabor::Record{platform::FromUtf8(name), u"", {}});
    }
    host.WriteDatabase(database);

    const std::vector<std::u16string> printed = host.Print();
    ASSERT_GT(printed.size(), 2u);
    const size_t names = printed.size() - 2;  // without the heading and the identity line
    EXPECT_LT(names, static_cast<size_t>(kRecords));
    EXPECT_EQ(printed[names].substr(0, 2 + std::to_string(names).size()), u"R" + platform::FromUtf8(std::to_string(names)) + u"-");
    const std::vector<std::string> lines = host.TakeLines();
    ASSERT_EQ(lines.size(), 1u) << "one report for the whole print: " << Joined(lines);
    EXPECT_EQ(lines[0], "0101;QimTra.dll;PrintCompo: the listing holds " + std::to_string(names) + " of " +
                            std::to_string(kRecords) + " stored transistors (300000 characters); the rest "
                            "is not printed");
}

TEST(StoredNames, ALibraryTableHandleThatIsNoLibraryIsAMissingEntry)
{
    PluginHost host;
    host.WriteDatabase({{Stored("ONE")}});
    ASSERT_EQ(Utf8(host.List()), "PTransistor;IONE;");
    // The host's table names the database library with a handle that is none.
    qimtest::HostHarness& h = *host.harness;
    std::vector<uint64_t> junk(64, 0x4141414141414141u);
    for (int64_t k = 0; k < SharedArray<TabLibDll>::Count(h.table); ++k)
        if (platform::FieldText(h.table[k].Name, 17) == u"tabor.dll")
            h.table[k].Handle = reinterpret_cast<uint64_t>(junk.data());
    PElectro(h.owner.Handle(), h.window.Handle(), 9, &h.table);

    EXPECT_EQ(Utf8(host.List()), "PTransistor;");
    EXPECT_FALSE(host.Make(0));
    EXPECT_EQ(host.TakeLines(), (std::vector<std::string>{"0101;QimTra.dll; LoadDB=nil, error = 50",
                                                          "0101;QimTra.dll; LoadDB=nil, error = 78"}));
}
