/*
 * Gives the database tests a folder that lives as long as its object, conversions between UTF-8
 * and UTF-16, databases with predictable contents and control of the process environment. The
 * folder is made in the constructor and removed in the destructor, so files put into it last no
 * longer than the object. Error texts are fetched from the library in two calls, first for the
 * length and then for the text.
 */
#include "tests/tabor/TaborTestSupport.h"

#include <algorithm>
#include <filesystem>

#include <stdlib.h>

#include "family/tabor/TaborApi.h"
#include "platform/Text.h"
#include "tests/support/TemporaryFolder.h"

namespace tabortest {

ScratchFolder::ScratchFolder()
{
    path_ = qimtest::MakeTemporaryFolder("tabortest");
}

ScratchFolder::~ScratchFolder()
{
    // With an error code a failed removal is ignored instead of throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> ScratchFolder::Entries() const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
#ifdef _WIN32
        // Every save there locks the folder through this file, which stays.
        if (entry.path().filename() == ".tabor-lock")
            continue;
#endif
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::u16string U16(const std::string& utf8)
{
    return platform::FromUtf8(utf8);
}

std::string U8(const std::u16string& text)
{
    return platform::ToUtf8(text);
}

std::string LastError()
{
    const int32_t length = tabor::ErrorDB(nullptr, 0);
    // The capacity passed to ErrorDB includes the terminator, hence one unit more than the length.
    std::u16string text(static_cast<size_t>(length) + 1, u'\0');
    tabor::ErrorDB(text.data(), length + 1);
    text.resize(static_cast<size_t>(length));
    return U8(text);
}

uint64_t Bits(double value)
{
    // Comparing bits tells -0.0 from 0.0, which == does not.
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

tabor::Database MakeDatabase(size_t records, size_t fields)
{
    tabor::Database database;
    for (size_t r = 1; r <= records; ++r) {
        tabor::Record& record = database.records.emplace_back();
        record.name = U16("T" + std::to_string(r));
        record.text = U16("description " + std::to_string(r));
        for (size_t k = 0; k < fields; ++k)
            record.numbers.push_back(static_cast<double>(r * 1000 + k));
    }
    return database;
}

void SetEnvironment(const char* name, const std::string& value)
{
#ifdef _WIN32
    _putenv_s(name, value.c_str());
#else
    setenv(name, value.c_str(), 1);
#endif
}

void UnsetEnvironment(const char* name)
{
#ifdef _WIN32
    _putenv_s(name, "");  // an empty value removes the variable
#else
    unsetenv(name);
#endif
}

}  // namespace tabortest
