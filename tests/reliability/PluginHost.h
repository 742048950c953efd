// The plug-in as a host runs it, for the fault and load tests: the real family
// libraries, a database folder of the test's own, and each export wrapped in a
// call that returns what a host would see.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "family/tabor/Database.h"
#include "platform/Bitmap.h"
#include "tests/support/HostHarness.h"

namespace reltest {

// The 43 numbers of a small-signal NPN; field 0 = 2 makes it a PNP.
std::vector<double> NpnNumbers();

// A stored transistor named `name` with `numbers`.
tabor::Record Stored(const std::string& name, std::vector<double> numbers = NpnNumbers());

// Marker the tests put in data blocks and bitmap variables to see whether an
// export wrote them.
inline constexpr double kUnwritten = -12345.0;
BitmapHandle UnsetBitmap();

class PluginHost {
public:
    PluginHost();
    ~PluginHost();

    const std::string& folder() const { return folder_; }
    std::string DatabaseFile() const { return folder_ + "/DBTrans.xml"; }
    // The names in the folder, sorted: what a save or a refusal left behind.
    std::vector<std::string> FolderEntries() const;
    void WriteBytes(const std::string& bytes) const;
    void WriteDatabase(const tabor::Database& database) const;
    std::string ReadBytes() const;

    // The message lines since the last call, in UTF-8; the record is cleared.
    std::vector<std::string> TakeLines();

    std::u16string List(int32_t capacity = 1 << 20);
    // MakeCompo of component 0 placed for record `numCompo` + 1; its data block
    // is filled with kUnwritten before the call.
    bool Make(uint16_t numCompo);
    double* Block() { return harness->DataBlock(0); }
    bool BlockUnwritten();
    // ChangeCompo (true on failure), with the data block filled as for Make.
    bool Change(uint16_t numCompo);
    // InfoCompo into a buffer; "" with *written false when the buffer was left alone.
    std::u16string Info(uint16_t numCompo, bool* written);
    // PrintCompo from line 0 until Fin, at most `limit` lines.
    std::vector<std::u16string> Print(int32_t limit = 100000);
    // PrintCompo of one line; *fin as the export sets it.
    std::u16string PrintLine(int32_t line, bool* fin);
    BitmapHandle Image(int32_t num);
    BitmapHandle Data(uint16_t numCompo);

    std::unique_ptr<qimtest::HostHarness> harness;

private:
    std::string folder_;
};

std::string Utf8(const std::u16string& text);
bool Contains(const std::vector<std::string>& lines, const std::string& fragment);
std::string Joined(const std::vector<std::string>& lines);

}  // namespace reltest
