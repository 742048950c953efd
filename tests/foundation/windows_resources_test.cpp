// QimTra.dll's resource section, read as any Windows program reads it: the
// version an installer or Explorer shows, the string table by LoadStringW and
// the bitmaps by FindResource and LoadImage, all from the same sources as the
// resources the other builds compile in.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "platform/Bitmap.h"
#include "platform/StringTable.h"
#include "tests/support/FileText.h"
#include "tests/support/HostHarness.h"

namespace {

// Checks the built library's resources through the Win32 calls and compares them with the
// project's source files. The fixture maps the library as data for the string and bitmap lookups,
// while the version test passes the path alone. Expected texts and pixels come from the platform
// parsers run on the source files, so a difference on either side fails.
const std::wstring kLibrary = [] {
    const std::u16string path = qimtest::Utf16(qimtest::BinaryPath("QimTra.dll"));
    return std::wstring(path.begin(), path.end());
}();

class WindowsResources : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Mapped as data, the library runs no entry point and resolves no imports, yet the handle
        // serves the resource functions.
        module = LoadLibraryExW(kLibrary.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(module, nullptr);
    }
    void TearDown() override { FreeLibrary(module); }
    HMODULE module = nullptr;
};

// A buffer size of 0 makes LoadStringW store a pointer to the resource's own characters in `text`.
// They need not end in a zero, so the string is built from the returned length; an absent id
// returns 0 and gives an empty string.
std::wstring Text(HMODULE module, UINT id)
{
    const wchar_t* text = nullptr;
    const int length = LoadStringW(module, id, reinterpret_cast<LPWSTR>(&text), 0);
    return length > 0 ? std::wstring(text, static_cast<size_t>(length)) : std::wstring();
}

}  // namespace

TEST_F(WindowsResources, TheVersionIsTheProjects)
{
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(kLibrary.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    // VerQueryValueW returns pointers into this block, so it must outlive `fixed` and `text`.
    std::string block(size, '\0');
    ASSERT_TRUE(GetFileVersionInfoW(kLibrary.c_str(), 0, size, block.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    // The high word is the major number and the low word the minor: 16 << 16 is 0x00100000,
    // version 16.0.
    EXPECT_EQ(fixed->dwFileVersionMS, (DWORD{16} << 16) | 0u);
    EXPECT_EQ(fixed->dwProductVersionMS, (DWORD{16} << 16) | 0u);
    EXPECT_EQ(fixed->dwFileType, DWORD{VFT_DLL});
    for (const auto& [key, value] : {std::pair<const wchar_t*, std::wstring>{L"ProductVersion", L"16.0"},
                                     {L"FileVersion", L"16.0"},
                                     {L"ProductName", L"QimTra"},
                                     {L"OriginalFilename", L"QimTra.dll"}}) {
        wchar_t* text = nullptr;
        // The block's name is language 0409 (US English) followed by code page 04B0 (1200,
        // Unicode), both in hexadecimal.
        const std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + key;
        ASSERT_TRUE(VerQueryValueW(block.data(), query.c_str(), reinterpret_cast<void**>(&text), &length)) << key;
        EXPECT_EQ(std::wstring(text), value);
    }
}

TEST_F(WindowsResources, EveryTextOfTheStringTableComesBackByLoadString)
{
    const std::string source = qimtest::ReadFile(QIM_SOURCE_DIR "/resources/strings.txt");
    const platform::StringTable table(source);
    ASSERT_GT(table.Size(), 400u);
    size_t compared = 0;
    for (const std::string& line : qimtest::TextLines(source)) {
        if (line.empty() || line[0] == '#')
            continue;
        // stoul reads the leading digits and stops at the first other character, so the whole line
        // can be passed.
        const UINT id = static_cast<UINT>(std::stoul(line));
        const std::u16string expected(table.Find(id));
        EXPECT_EQ(Text(module, id), std::wstring(expected.begin(), expected.end())) << id;
        ++compared;
    }
    // A line that only this loop or only the table counts as an entry shows up here.
    EXPECT_EQ(compared, table.Size());
    // The text a host asks for by number, and one no language has.
    EXPECT_FALSE(Text(module, 9059).empty());
    EXPECT_TRUE(Text(module, 9999).empty());
}

TEST_F(WindowsResources, TheBitmapsAreTheSourcesPictures)
{
    for (const char* name : {"PLUGIN", "LTRAN", "NPN", "PNP", "HAUTRA", "BASTRA"}) {
        SCOPED_TRACE(name);
        const std::u16string wide = qimtest::Utf16(name);
        const auto* resourceName = reinterpret_cast<const wchar_t*>(wide.c_str());
        EXPECT_NE(FindResourceW(module, resourceName, MAKEINTRESOURCEW(2)), nullptr);  // RT_BITMAP
        HMODULE loaded = LoadLibraryW(kLibrary.c_str());
        ASSERT_NE(loaded, nullptr);
        // Zero sizes without LR_DEFAULTSIZE keep the picture's own dimensions, and the DIB section
        // keeps its colours from being mapped to the display's.
        auto* bitmap = static_cast<BitmapHandle>(LoadImageW(loaded, resourceName, IMAGE_BITMAP, 0, 0,
                                                            LR_CREATEDIBSECTION));
        platform::BitmapImage fromResource, fromFile;
        ASSERT_TRUE(platform::ReadBitmap(bitmap, &fromResource));
        const std::string file = qimtest::ReadFile(std::string(QIM_SOURCE_DIR "/resources/") + name + ".bmp");
        ASSERT_TRUE(platform::DecodeBmp(reinterpret_cast<const uint8_t*>(file.data()), file.size(), &fromFile));
        // The comparison covers whole 32-bit pixels, so the file's alpha is forced to opaque
        // first: 0x00123456 becomes 0xFF123456.
        for (uint32_t& pixel : fromFile.pixels)
            pixel |= 0xFF000000u;
        EXPECT_EQ(fromResource.width, fromFile.width);
        EXPECT_EQ(fromResource.height, fromFile.height);
        EXPECT_EQ(fromResource.pixels, fromFile.pixels);
        platform::DeleteBitmap(bitmap);
        FreeLibrary(loaded);
    }
}
