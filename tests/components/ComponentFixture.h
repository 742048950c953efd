// A host for the component services: a database written for the test in a
// temporary folder, the library table, and one placed transistor at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "contract/UtilTrU4.h"
#include "platform/Bitmap.h"
#include "platform/Text.h"
#include "tests/support/HostHarness.h"
#include "platform/Program.h"

namespace comptest {

// One stored transistor as the file holds it.
struct Stored {
    std::string name;
    std::vector<double> numbers;
    std::string text = "test record";
};

// The 43 numbers of a real-world NPN (the sample's 2N2222A).
std::vector<double> NpnNumbers();
// The same construction as a PNP (field 0 is 2).
std::vector<double> PnpNumbers();
Stored Npn(const std::string& name);
Stored Pnp(const std::string& name);
// `base` with field `index` set to `value`.
Stored With(Stored base, int index, double value);

// A fresh temporary folder holding DBTrans.xml with `records`, in order.
std::string WriteDatabase(const std::vector<Stored>& records);

// File names of the libraries a test may put in the table; "" is this program,
// whose FloatToStrQim writes "<%.4e>" of the value.
inline const std::string kTabor = platform::SharedLibraryFile("tabor");
inline const std::string kSelf = "";
std::string FakeTabor(const std::string& missingEntry);  // the fake database library without <entry>
// A math library without FloatToStrQim.
std::string MathWithoutFormatter();

class ComponentTest : public ::testing::Test {
protected:
    void TearDown() override;

    // A harness whose table names `tabor` as "tabor.dll" and `math` as
    // "quorvis.dll", PElectro called with language 9, database in `folder`.
    void Open(const std::string& folder, const std::string& tabor = kTabor, const std::string& math = kSelf);
    // Opens on a database of `records`.
    void OpenWith(const std::vector<Stored>& records, const std::string& tabor = kTabor,
                  const std::string& math = kSelf);

    // Component 0 prepared for record number + 1, as the host does before MakeCompo.
    AComposant& Place(uint16_t numCompo, const char16_t* pins = u"EBCS");
    bool Make(uint16_t i = 0);
    AComposant& Component(int64_t i = 0) { return host->components[i]; }
    double* Dpt(int64_t i = 0) { return host->DataBlock(i); }

    std::vector<std::string> Lines() const { return host->window.LinesUtf8(); }
    void ClearLines() { host->window.Clear(); }

    std::unique_ptr<qimtest::HostHarness> host;
    std::vector<std::string> folders_;
};

std::string Text(const char16_t* text);

// Placeholder a test puts in the host's bitmap variable before a call, to see
// whether the call writes it; never dereferenced.
inline BitmapHandle const kUnsetBitmap = reinterpret_cast<BitmapHandle>(uintptr_t{0x1000});
// `bitmap` holds the picture of the plug-in's bitmap resource `resource`;
// never so for kUnsetBitmap.
bool SameAsResource(BitmapHandle bitmap, const char* resource);

// Calls `write(buffer, size)` with the capacities 0, -1, 1, one short of
// `full`, exact fit and roomy, on a buffer that is larger than `size` and filled
// with a marker; checks that the buffer holds `full` cut to size - 1 with its
// terminator and that nothing else changed (a capacity of 0 or below: nothing).
void CheckCapacities(const std::u16string& full, const std::function<void(char16_t*, int32_t)>& write);

}  // namespace comptest
