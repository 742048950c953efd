// Writing the figure: each format by its extension, at the size asked, and
// either the whole file or none.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>

#include "platform/Text.h"
#include "figure/FigureFile.h"
#include "tests/support/FileText.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/figure/FigureFixture.h"

namespace {

using namespace qimtra;
namespace fs = std::filesystem;

class FigureFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        figuretest::EnsureApplication();
        folder_ = qimtest::MakeTemporaryFolder("figure-file");
    }
    void TearDown() override { fs::remove_all(folder_); }

    static std::string Read(const fs::path& path) { return qimtest::ReadFile(path.string()); }

    fs::path folder_;
};

TEST_F(FigureFile, TheExtensionNamesTheFormat)
{
    EXPECT_EQ(FigureFormatOf(u"a/b.png"), FigureFormat::Png);
    EXPECT_EQ(FigureFormatOf(u"B.SVG"), FigureFormat::Svg);
    EXPECT_EQ(FigureFormatOf(u"c.Pdf"), FigureFormat::Pdf);
    for (const char16_t* bad : {u"c.jpg", u"png", u"c.png.txt", u"", u".pdfx"})
        EXPECT_FALSE(FigureFormatOf(bad)) << platform::ToUtf8(bad);
}

TEST_F(FigureFile, EachFormatIsWrittenAtTheSizeAsked)
{
    const FigureContent content = figuretest::ModelFigure();
    std::string why;
    const fs::path png = folder_ / "f.png", svg = folder_ / "f.svg", pdf = folder_ / "f.pdf";
    ASSERT_TRUE(WriteFigure(content, platform::FromUtf8(png.string()), 900, 600, &why)) << why;
    const QImage image(QString::fromStdString(png.string()));
    EXPECT_EQ(image.size(), QSize(900, 600));
    // Not blank: the curves' blue is there.
    int blue = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            blue += image.pixelColor(x, y).blue() > 150 && image.pixelColor(x, y).red() < 80;
    EXPECT_GT(blue, 500);

    ASSERT_TRUE(WriteFigure(content, platform::FromUtf8(svg.string()), 1000, 700, &why)) << why;
    EXPECT_NE(Read(svg).find("viewBox=\"0 0 1000 700\""), std::string::npos);

    ASSERT_TRUE(WriteFigure(content, platform::FromUtf8(pdf.string()), 800, 600, &why)) << why;
    const std::string bytes = Read(pdf);
    EXPECT_EQ(bytes.rfind("%PDF-", 0), 0u);
    EXPECT_NE(bytes.find("/MediaBox [0 0 800.000000 600.000000]"), std::string::npos);
}

TEST_F(FigureFile, AFailedWriteLeavesNoFile)
{
    const FigureContent content = figuretest::ModelFigure();
    std::string why;
    // A folder that does not exist, and a folder in place of the file.
    const fs::path missing = folder_ / "none" / "f.png";
    EXPECT_FALSE(WriteFigure(content, platform::FromUtf8(missing.string()), 900, 600, &why));
    EXPECT_NE(why.find("cannot write"), std::string::npos) << why;
    EXPECT_FALSE(fs::exists(missing));
    const fs::path folder = folder_ / "taken.svg";
    fs::create_directory(folder);
    EXPECT_FALSE(WriteFigure(content, platform::FromUtf8(folder.string()), 900, 600, &why));
    EXPECT_TRUE(fs::is_directory(folder));
    // Sizes outside the limits are refused before anything is written.
    const fs::path small = folder_ / "small.png";
    EXPECT_FALSE(WriteFigure(content, platform::FromUtf8(small.string()), FigureMinWidth - 1, 600, &why));
    EXPECT_FALSE(WriteFigure(content, platform::FromUtf8(small.string()), 900, FigureMaxSide + 1, &why));
    EXPECT_FALSE(fs::exists(small));
    // An unknown extension, and a figure opened but never drawn.
    const fs::path jpeg = folder_ / "f.jpg";
    EXPECT_FALSE(WriteFigure(content, platform::FromUtf8(jpeg.string()), 900, 600, &why));
    EXPECT_NE(why.find(".png, .svg or .pdf"), std::string::npos) << why;
    {
        FigureOutput abandoned;
        ASSERT_TRUE(abandoned.Open(platform::FromUtf8((folder_ / "abandoned.pdf").string()), 900, 600, &why)) << why;
    }
    // Only the folder of the folder test: no temporary file stays behind.
    size_t entries = 0;
    for (const auto& entry : fs::directory_iterator(folder_))
        entries += entry.path() != folder ? 1 : 0;
    EXPECT_EQ(entries, 0u);
}

}  // namespace
