// Small fixtures for the database library tests: a scratch folder, file helpers and
// UTF-16 shorthands.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "family/tabor/Database.h"
#include "tests/support/FileText.h"

namespace tabortest {

// A fresh folder under the temporary directory, removed with everything in it.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    // Names of the entries in the folder, sorted.
    std::vector<std::string> Entries() const;

private:
    std::string path_;
};

using qimtest::ReadFile;
using qimtest::WriteFile;

std::u16string U16(const std::string& utf8);
std::string U8(const std::u16string& text);

// The text ErrorDB of the in-process library reports.
std::string LastError();

uint64_t Bits(double value);

// A database of `records` records of `fields` numbers each; record r (from 1) field k
// holds r * 1000 + k and is named "T<r>".
tabor::Database MakeDatabase(size_t records, size_t fields);

// Sets or removes a variable of this process's environment.
void SetEnvironment(const char* name, const std::string& value);
void UnsetEnvironment(const char* name);

}  // namespace tabortest
