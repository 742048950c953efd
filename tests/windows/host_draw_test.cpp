#include <cstdlib>
#include <filesystem>

#include <QImage>
#include <QRect>

#include <gtest/gtest.h>

#include "tests/windows/WindowTestSupport.h"

namespace {

// The charts' origin in the picture: its margins hold the numbers.
constexpr int Left = 36, Top = 14;

int CountRed(const QImage& image, int* left, int* below)
{
    int red = 0;
    *left = *below = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == 0xFF0000) {
                ++red;
                *left += x < Left + 218;
                *below += y > Top + 255;
            }
    return red;
}

// Dark pixels (digits) in a rectangle of the margins.
int Ink(const QImage& image, QRect area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += qGray(image.pixel(x, y)) < 128;
    return n;
}

}  // namespace

// qimhost as a user runs it: the real test bench window, offscreen, into a PNG.
TEST(QimhostCharts, CurvesAndDrawWriteTheTwoCharts)
{
    qimtest::Application();
    const std::string folder = qimtest::TemporaryDatabaseFolder();
    struct Case { std::string arguments; std::string png; };
    const Case cases[] = {{"curves 2 --ib-step 2e-5 --png", folder + "/curves.png"},
                          {"draw 4 --png", folder + "/draw.png"}};
    for (const Case& c : cases) {
        const std::string command = "QT_QPA_PLATFORM=offscreen '" + qimtest::BinaryPath("qimhost") + "' --db '" +
                                    folder + "' " + c.arguments + " '" + c.png + "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        QImage image;
        ASSERT_TRUE(image.load(QString::fromStdString(c.png))) << c.png;
        ASSERT_EQ(image.size(), QSize(Left + 561 + 48, Top + 465));
        // Numbers at every Ic tick beside the upper chart (42 px apart), at the
        // Vce ticks above it (47 px apart), at every 0.2 V of Vbe beside the
        // lower chart; none in the margins between them.
        for (int k = 1; k <= 6; ++k) {
            const int y = Top + 255 - 42 * k;
            EXPECT_GT(Ink(image, QRect(Left + 563, y - 4, 40, 9)), 8) << c.arguments << ", Ic tick " << k;
            EXPECT_EQ(Ink(image, QRect(Left + 563, y - 21 + 5, 40, 32 - 21)), 0) << c.arguments << ", between " << k;
        }
        for (int k = 1; k <= 7; ++k)
            EXPECT_GT(Ink(image, QRect(Left + 218 + 47 * k - 8, 0, 17, Top)), 8) << c.arguments << ", Vce tick " << k;
        for (int k = 1; k <= 8; ++k)
            EXPECT_GT(Ink(image, QRect(0, Top + 255 + 25 * k - 4, Left - 2, 9)), 8) << c.arguments << ", Vbe tick " << k;
        // The charts' pixels are where the window has them: the Ic axis and the Vbe axis.
        EXPECT_EQ(image.pixel(Left + 218, Top + 100) & 0xFFFFFF, 0u);
        EXPECT_EQ(image.pixel(Left + 218, Top + 255 + 150) & 0xFFFFFF, 0u);
        int left = 0, below = 0;
        EXPECT_GT(CountRed(image, &left, &below), 500) << c.arguments;
        EXPECT_EQ(left, 0);
        EXPECT_EQ(below, 0);
    }
    const std::string bad = "QT_QPA_PLATFORM=offscreen '" + qimtest::BinaryPath("qimhost") + "' --db '" + folder +
                            "' draw 99 --png '" + folder + "/none.png' >/dev/null 2>&1";
    EXPECT_NE(std::system(bad.c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(folder + "/none.png"));
    std::filesystem::remove_all(folder);
}
