// The text exports under random capacities, languages, line and record numbers:
// GetCompo, GetValCompo, PrintCompo and InfoCompo. Each call gets a buffer of
// exactly `Size` units between canaries. Whatever the capacity, the export
// writes the text it writes into a roomy buffer, cut to Size - 1 units, with its
// terminator, and nothing else; a capacity of 0 or below leaves the buffer alone.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "family/tabor/Database.h"
#include "contract/PluginExports.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/reliability/GuardedBuffer.h"
#include "tests/support/HostHarness.h"

namespace {

// The reference buffer holds 32768 units, four times the largest capacity tried (8192), so the
// text found in it can serve as the uncut text for every smaller buffer.
constexpr size_t kRoomy = 1 << 15;

struct World {
    // The host is reset by hand before the folders are deleted: as the first member it would
    // otherwise be destroyed last, after the databases it was pointed at had gone.
    ~World()
    {
        host.reset();
        std::error_code ignored;
        std::filesystem::remove_all(sample, ignored);
        std::filesystem::remove_all(crafted, ignored);
    }
    std::unique_ptr<qimtest::HostHarness> host;
    std::string sample;   // the repository's sample database
    std::string crafted;  // long, empty and non-ASCII names, names with ";", a short record
    size_t sampleRecords = 0;
    size_t craftedRecords = 0;
};

// Builds the host and both database folders on the first call and returns the same ones from then
// on; a set `host` marks them as built. Building once keeps the file writing and loading out of
// the later fuzz runs.
World& TheWorld()
{
    static World world;
    if (world.host)
        return world;
    {
        World& w = world;
        w.sample = qimtest::TemporaryDatabaseFolder();
        w.crafted = qimtest::TemporaryDatabaseFolder();
        tabor::Database database;
        std::vector<double> numbers = {1,      0.002,  1e+23,   1e-06,   8e-07,  0.0002, 1.41e-05, 5e-07,
                                       2e+25,  5e+21,  5e-09,   1e-06,   1e-12,  5e-13,  2.2e-11,  7.3e-12,
                                       8.4e-06, 1e-05, 0.3,     0.2,     10,     100,    6,        200,
                                       350,    2,      100,     30,      0.4,    3.7e-08, 1,       0.6,
                                       75,     40,     6,       0.5,     4.7e+21, 1.12,  2,        1.4e-14,
                                       1e-14,  0.3,    0.1};
        // This character lies outside the BMP and takes two UTF-16 units. `mixed` comes to 800
        // units (134 pairs and 266 two-unit pieces), so many capacities cut it in the middle of a
        // pair; the comparison at the end counts units and expects just that cut.
        const std::u16string astral = u"\U0001F50C";
        std::u16string mixed;
        for (int k = 0; k < 400; ++k)
            mixed += k % 3 == 0 ? astral : u"\u0416x";
        database.records.push_back({std::u16string(1000, u'A'), u"thousand", numbers});
        database.records.push_back({u"", u"empty name", numbers});
        database.records.push_back({mixed, u"mixed", numbers});
        // The records pushed above keep their own copy with 1 in the first field; the full records
        // from here on carry 2.
        numbers[0] = 2;
        database.records.push_back({u"\u05D0\u05D1 PNP", u"hebrew", numbers});
        database.records.push_back({u"short", u"five fields", {1, 2, 3, 4, 5}});
        database.records.push_back({u"2N2222;A;", u"the list's own separator", numbers});
        database.records.push_back({u";", u"a separator alone", numbers});
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the host is set up. It replaces the DBTrans.xml of that folder.
        std::ofstream(std::filesystem::path(w.crafted) / "DBTrans.xml", std::ios::trunc)
            << tabor::SerializeDatabase(database);
        w.craftedRecords = database.records.size();
        tabor::Database sample;
        std::string error;
        // Loaded only for its record count, which the separator check on GetCompo needs.
        tabor::LoadDatabase((std::filesystem::path(w.sample) / "DBTrans.xml").string(), &sample, &error);
        w.sampleRecords = sample.records.size();
        w.host = std::make_unique<qimtest::HostHarness>();
        PElectro(w.host->owner.Handle(), w.host->window.Handle(), 9, &w.host->table);
        w.host->ResizeComponents(1);
        w.host->Prepare(0, 0);
    }
    return world;
}

// The arguments of one export call. The same Call is run twice, into the roomy buffer and into the
// one under test, so that only the buffer and its size differ.
struct Call {
    int which = 0;
    int32_t line = 0;
    uint16_t record = 0;
    uint16_t language = 9;
};

// What a call gives back beside the units in its buffer. The positions start at -7 in both runs,
// so an output that the export leaves alone compares equal, and one written in only one run shows
// up.
struct Outcome {
    std::u16string units;  // the whole buffer after the call
    double posX = -7;
    double posY = -7;
    bool fin = false;
    bool result = false;
};

// Makes the chosen call on the shared host. Only PrintCompo sets `out`; for the other exports it
// keeps its starting values.
void Run(const Call& call, char16_t* buffer, int32_t size, Outcome* out)
{
    World& world = TheWorld();
    qimtest::HostHarness& host = *world.host;
    switch (call.which) {
    case 0:
        GetCompo(buffer, size, call.language, 0);
        break;
    case 1:
        GetValCompo(buffer, size, 0, call.language);
        break;
    case 2:
        out->result = PrintCompo(0, buffer, size, call.line, call.language, 0, &out->posX, &out->posY, &out->fin);
        break;
    default:
        // InfoCompo gets no record argument: the record number reaches it through the component,
        // which must therefore be set before each call.
        host.components[0].RNumCompo = call.record;
        InfoCompo(nullptr, 0, 0, &host.components, &host.table, &host.parameters, buffer, size, call.language);
        break;
    }
    // Clearing after every call keeps the messages of one run from piling up in the next, as the
    // host lives as long as the process.
    host.window.Clear();
}

}  // namespace

// Byte 0: the export (bits 0-1) and the database (bit 2); bytes 1-4: Size
// (little-endian, signed; positive values are brought into 1..8192); bytes 5-6:
// language; bytes 7-10: the print line or the record number.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Eleven bytes are the least that the reads below need: word(7) takes bytes 7 to 10.
    if (size < 11)
        return 0;
    auto word = [&](size_t at) {
        uint32_t value = 0;
        for (int k = 0; k < 4; ++k)
            value |= static_cast<uint32_t>(data[at + k]) << (8 * k);
        return value;
    };
    Call call;
    call.which = data[0] & 3;
    const int32_t raw = static_cast<int32_t>(word(1));
    // Subtracting before the remainder keeps 8192 as 8192 and turns 8193 into 1, never 0. Zero and
    // negative sizes pass unchanged, as they are cases of their own.
    const int32_t capacity = raw > 0 ? 1 + (raw - 1) % 8192 : raw;
    call.language = static_cast<uint16_t>(data[5] | data[6] << 8);
    call.line = static_cast<int32_t>(word(7));
    // Zero and negative lines go to PrintCompo as they came.
    if (call.line > 0)
        call.line %= 64;  // the listings hold a few lines; beyond them Fin is set
    // Taken from the same bytes as the line, since no export uses both. The values 0 to 7 suit the
    // seven crafted records.
    call.record = static_cast<uint16_t>(word(7) % 8);

    World& world = TheWorld();
    world.host->SetDatabaseFolder((data[0] & 4) ? world.crafted : world.sample);

    Outcome reference;
    qimtest::GuardedBuffer roomy(kRoomy);
    Run(call, roomy.data(), static_cast<int32_t>(kRoomy), &reference);
    bool referenceEnds = false;
    const std::u16string referenceUnits = roomy.Units();
    const std::u16string full = roomy.Text(&referenceEnds);
    // Some calls may write nothing at all. That is told by every unit still holding the fill
    // value, and the small buffer must then stay untouched too.
    const bool written = referenceUnits != std::u16string(kRoomy, qimtest::GuardedBuffer::kFill);
    QIM_FUZZ_CHECK(!written || referenceEnds, "the text in a roomy buffer has no terminator");
    // A text that reached the end of the roomy buffer might itself be cut, and would be no
    // reference.
    QIM_FUZZ_CHECK(!written || full.size() + 1 < kRoomy, "the text filled a buffer of 32768 units");
    if (call.which == 0) {
        // One item for the caption and one per record, whatever the names hold.
        const size_t records = (data[0] & 4) ? world.craftedRecords : world.sampleRecords;
        // The crafted database must give 8 separators for its 7 records. Its names hold three ";"
        // of their own, so copying them unchanged would give 11.
        QIM_FUZZ_CHECK(static_cast<size_t>(std::count(full.begin(), full.end(), u';')) == records + 1,
                       "a stored name shifted the items of the list");
    }

    // The buffer has no units for a capacity of 0 or below, yet the export still receives the
    // original number, negative ones included.
    const size_t units = capacity > 0 ? static_cast<size_t>(capacity) : 0;
    qimtest::GuardedBuffer buffer(units);
    const std::u16string before = buffer.Units();
    Outcome outcome;
    Run(call, buffer.data(), capacity, &outcome);
    QIM_FUZZ_CHECK(buffer.CanariesIntact(), "an export wrote outside the caller's buffer");
    // These must agree even when the capacity is 0 or negative.
    QIM_FUZZ_CHECK(outcome.result == reference.result && outcome.fin == reference.fin &&
                       outcome.posX == reference.posX && outcome.posY == reference.posY,
                   "the capacity changed the outputs beside the text");
    // Returning here also keeps `units - 1` below from wrapping round at 0 units.
    if (capacity <= 0 || !written) {
        QIM_FUZZ_CHECK(buffer.Units() == before, "an export wrote into a buffer it should have left alone");
        return 0;
    }
    bool ends = false;
    const std::u16string text = buffer.Text(&ends);
    QIM_FUZZ_CHECK(ends, "no terminator within the capacity");
    // With a capacity of 1 the expected text is empty and only the terminator is written.
    QIM_FUZZ_CHECK(text == full.substr(0, units - 1), "the text is not the full text cut to Size - 1");
    // The terminator stands at index text.size(). With 8 units and a text of 3, it is at index 3
    // and units 4 to 7 must still hold the fill value.
    for (size_t k = text.size() + 1; k < units; ++k)
        QIM_FUZZ_CHECK(buffer.data()[k] == qimtest::GuardedBuffer::kFill, "a unit after the terminator was written");
    return 0;
}
