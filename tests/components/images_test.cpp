/*
 * Checks the bitmaps the plug-in hands to a host: the images in its resources, the choice of image
 * by record number or by placed component, and their release. The fixture's wrappers start from an
 * unset marker, so a call that leaves the variable alone can be told from one that stores a
 * handle. They also remember each real handle until the test ends. Failures are provoked with
 * database libraries lacking one entry, and the tests then compare the reported line and what
 * became of the variable.
 */
#include <cstring>

#include "contract/PluginExports.h"
#include "plugin/ModuleState.h"
#include "plugin/Resources.h"
#include "tests/components/ComponentFixture.h"
#include "tests/support/Pictures.h"

using namespace comptest;

namespace {

class Images : public ComponentTest {
protected:
    void TearDown() override
    {
        // The handles go back before the base fixture is torn down. The loop runs by reference
        // because SupImage clears the variable it is given.
        for (BitmapHandle& bitmap : handed_)
            SupImage(&bitmap);
        ComponentTest::TearDown();
    }
    // Keeps a handle the library handed out, for SupImage at the end.
    BitmapHandle Keep(BitmapHandle bitmap)
    {
        // Neither a null handle nor the unset marker is a bitmap, so neither may reach SupImage.
        // The value is returned in either case, so tests can still check for it.
        if (bitmap != nullptr && bitmap != kUnsetBitmap)
            handed_.push_back(bitmap);
        return bitmap;
    }
    BitmapHandle Imag(int32_t num)
    {
        BitmapHandle bitmap = kUnsetBitmap;
        ImagCompo(num, &bitmap, 0);
        return Keep(bitmap);
    }
    BitmapHandle Donne(AComposant& component, bool defaut)
    {
        BitmapHandle bitmap = kUnsetBitmap;
        DonneCompo(&bitmap, &component, defaut);
        return Keep(bitmap);
    }
    std::vector<BitmapHandle> handed_;
};

}  // namespace

TEST(Bitmaps, TheThreeImagesAreSixteenSquareAndDistinct)
{
    for (const char* name : {"LTRAN", "NPN", "PNP", "PLUGIN"}) {
        BitmapHandle bitmap = qimtra::LoadBitmapResource(name);
        ASSERT_NE(bitmap, nullptr) << name;
        EXPECT_EQ(qimtest::PictureSize(bitmap), std::make_pair(16, 16)) << name;
        platform::DeleteBitmap(bitmap);
    }
    BitmapHandle npn = qimtra::LoadBitmapResource("NPN");
    EXPECT_FALSE(SameAsResource(npn, "PNP"));
    EXPECT_FALSE(SameAsResource(npn, "LTRAN"));
    platform::DeleteBitmap(npn);
}

TEST_F(Images, ImagCompoGivesTheFamilyImageWithoutTheDatabase)
{
    // LoadDB is missing here, so an attempt to open the database would leave a line in the log.
    // The empty log is the proof that number 0 needs no database.
    OpenWith({Npn("T")}, FakeTabor("LoadDB"));
    BitmapHandle family = Imag(0);
    EXPECT_TRUE(SameAsResource(family, "LTRAN"));
    EXPECT_TRUE(Lines().empty()) << "the database was not opened";
    // The first handle is still held until TearDown, so its value cannot simply have been reused
    // for the second.
    BitmapHandle again = Imag(0);
    EXPECT_NE(again, family) << "every call loads a new handle";
}

TEST_F(Images, ImagCompoGivesTheImageOfTheRecordsType)
{
    // Only a type field of exactly 1 gives the NPN image. The values 1.5 and 0 both fall to PNP,
    // as the third and fourth records show.
    OpenWith({Npn("N"), Pnp("P"), With(Npn("X"), 0, 1.5), With(Npn("Z"), 0, 0)});
    EXPECT_TRUE(SameAsResource(Imag(1), "NPN"));
    EXPECT_TRUE(SameAsResource(Imag(2), "PNP"));
    EXPECT_TRUE(SameAsResource(Imag(3), "PNP"));
    EXPECT_TRUE(SameAsResource(Imag(4), "PNP"));
    EXPECT_TRUE(Lines().empty());
}

TEST_F(Images, ImagCompoRefusesARecordBeyondTheDatabase)
{
    OpenWith({Npn("N")});
    // Numbers count from 1, so with one record 2 is just past the end. -1 and 1 << 30 cover a
    // negative and a very large number.
    for (int32_t num : {2, -1, 1 << 30}) {
        SCOPED_TRACE(num);
        ClearLines();
        EXPECT_EQ(Imag(num), kUnsetBitmap);
        EXPECT_EQ(Lines().size(), 1u);
        EXPECT_TRUE(host->window.AllBuffersReturned());
    }
    ImagCompo(1, nullptr, 0);  // no variable: nothing happens
}

TEST_F(Images, ImagCompoReportsMissingDatabaseEntries)
{
    // The flag tells whether the image is still delivered. Without CloseDB the type has already
    // been read, so the error is reported and the bitmap is set all the same.
    const std::tuple<std::string, std::string, bool> cases[] = {
        {"LoadDB", "0101;QimTra.dll; LoadDB=nil, error = 53", false},
        {"ReadNumDB", "0101;QimTra.dll; ReadNumDB=nil, error = 54", false},
        {"CloseDB", "0101;QimTra.dll; CloseDB=nil, error = 55", true},
    };
    for (const auto& [entry, line, set] : cases) {
        SCOPED_TRACE(entry);
        OpenWith({Npn("N")}, FakeTabor(entry));
        BitmapHandle bitmap = Imag(1);
        EXPECT_EQ(Lines(), std::vector<std::string>{line});
        if (set)
            EXPECT_TRUE(SameAsResource(bitmap, "NPN"));
        else
            EXPECT_EQ(bitmap, kUnsetBitmap);
    }
}

TEST_F(Images, DonneCompoGivesTheImageAndResetsTheGeometryOnRequest)
{
    OpenWith({Npn("N"), Pnp("P")});
    AComposant& c = Place(1);
    // These three values differ from the defaults expected further down (16, 15 and 0), so a reset
    // cannot go unnoticed.
    c.BX = 40;
    c.RBorne[2].Y = 3;
    c.RBorne[1].Broche = 2;
    const AComposant before = c;
    EXPECT_TRUE(SameAsResource(Donne(c, false), "PNP"));
    EXPECT_EQ(std::memcmp(&before, &c, sizeof c), 0) << "Defaut false leaves the component untouched";

    // RNumCompo counts from 0 while ImagCompo counts from 1: 0 here is the first record, the NPN
    // one.
    c.RNumCompo = 0;
    EXPECT_TRUE(SameAsResource(Donne(c, true), "NPN"));
    EXPECT_EQ(c.BX, 16);
    EXPECT_EQ(c.RBorne[2].Y, 15);
    EXPECT_EQ(c.RBorne[1].Broche, 0);
    EXPECT_TRUE(Lines().empty());
}

TEST_F(Images, DonneCompoReportsMissingEntriesAndBadRecords)
{
    const std::tuple<std::string, std::string, bool> cases[] = {
        {"LoadDB", "0101;QimTra.dll; LoadDB=nil, error = 56", false},
        {"ReadNumDB", "0101;QimTra.dll; ReadNumDB=nil, error = 57", false},
        {"CloseDB", "0101;QimTra.dll; CloseDB=nil, error = 58", true},
    };
    for (const auto& [entry, line, set] : cases) {
        SCOPED_TRACE(entry);
        OpenWith({Npn("N")}, FakeTabor(entry));
        AComposant& c = Place(0);
        c.BX = 40;
        BitmapHandle bitmap = Donne(c, true);
        EXPECT_EQ(Lines(), std::vector<std::string>{line});
        // This holds for the CloseDB case too: the image arrives, yet the reset does not happen. A
        // reset therefore needs a call without any error.
        EXPECT_EQ(c.BX, 40) << "the geometry is not reset";
        if (set)
            EXPECT_TRUE(SameAsResource(bitmap, "NPN"));
        else
            EXPECT_EQ(bitmap, kUnsetBitmap);
    }

    OpenWith({Npn("N")});
    // Index 5 means record 6, and only one is stored.
    AComposant& c = Place(5);
    c.BX = 40;
    EXPECT_EQ(Donne(c, true), kUnsetBitmap);
    EXPECT_EQ(Lines().size(), 1u);
    EXPECT_EQ(c.BX, 40);
    ClearLines();
    BitmapHandle bitmap = kUnsetBitmap;
    DonneCompo(&bitmap, nullptr, true);
    EXPECT_EQ(bitmap, kUnsetBitmap);
    EXPECT_EQ(Lines().size(), 1u);
}

TEST(SupImage, DeletesTheBitmapAndClearsTheVariable)
{
    BitmapHandle bitmap = qimtra::LoadBitmapResource("NPN");
    ASSERT_NE(bitmap, nullptr);
    SupImage(&bitmap);
    EXPECT_EQ(bitmap, nullptr);
    SupImage(&bitmap);  // a handle of 0 stays 0
    EXPECT_EQ(bitmap, nullptr);
    SupImage(nullptr);
}
