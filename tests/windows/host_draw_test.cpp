/*
 * Runs the qimhost binary through the shell on a temporary database folder and checks the PNG each
 * command leaves: its size, enough pure red pixels, and none of them outside the output quadrant.
 */
#include <cstdlib>
#include <filesystem>

#include <QImage>

#include <gtest/gtest.h>

#include "tests/windows/WindowTestSupport.h"

namespace {

// The quadrant's origin is at x 218, y 255, and y grows downwards: red at x 217 adds to left, red
// at y 256 adds to below. The mask drops the alpha byte before the comparison.
int CountRed(const QImage& image, int* left, int* below)
{
    int red = 0;
    *left = *below = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == 0xFF0000) {
                ++red;
                *left += x < 218;
                *below += y > 255;
            }
    return red;
}

}  // namespace

// qimhost as a user runs it: the real test bench window, offscreen, into a PNG.
TEST(QimhostCharts, CurvesAndDrawWriteTheTwoCharts)
{
    qimtest::Application();
    const std::string folder = qimtest::TemporaryDatabaseFolder();
    struct Case { std::string arguments; std::string png; };
    // Each argument string must end in --png, because the quoted path is appended straight after
    // it.
    const Case cases[] = {{"curves 2 --ib-step 2e-5 --png", folder + "/curves.png"},
                          {"draw 4 --png", folder + "/draw.png"}};
    for (const Case& c : cases) {
        const std::string command = "QT_QPA_PLATFORM=offscreen '" + qimtest::BinaryPath("qimhost") + "' --db '" +
                                    folder + "' " + c.arguments + " '" + c.png + "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        QImage image;
        ASSERT_TRUE(image.load(QString::fromStdString(c.png))) << c.png;
        EXPECT_EQ(image.size(), QSize(561, 465));
        int left = 0, below = 0;
        EXPECT_GT(CountRed(image, &left, &below), 500) << c.arguments;
        EXPECT_EQ(left, 0);
        EXPECT_EQ(below, 0);
    }
    // A refusal has to show twice: a nonzero exit status and no file left behind.
    const std::string bad = "QT_QPA_PLATFORM=offscreen '" + qimtest::BinaryPath("qimhost") + "' --db '" + folder +
                            "' draw 99 --png '" + folder + "/none.png' >/dev/null 2>&1";
    EXPECT_NE(std::system(bad.c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(folder + "/none.png"));
    std::filesystem::remove_all(folder);
}
