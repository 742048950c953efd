// Every export called with one bad argument at a time (a null pointer, an
// index outside the host's arrays, a capacity of 0, 1 or below 0) on a session
// that works: the export must give its failure result where it has one, say
// why on the message window, write nothing it was not asked to, and leave the
// session as it was. After the whole sweep, the same good calls give the same
// answers as before it and the database file is byte for byte the same.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "contract/SharedArray.h"
#include "contract/PluginExports.h"
#include "tests/reliability/GuardedBuffer.h"
#include "tests/reliability/PluginHost.h"

using namespace reltest;

namespace {

// What a good session gives: the list, a placed transistor's data block, its
// summary and its lines.
struct Answers {
    std::u16string list;
    // The first 46 doubles of the data block.
    std::vector<double> block;
    std::u16string info;
    // Ten RDonne values for each of the eight lines, 80 in all, in line order.
    std::vector<double> lineValues;
    bool operator==(const Answers&) const = default;
};

// Run before and after the sweep, so it sets its own starting point each time: the record is
// placed again and both counters start at 0. The first run also leaves the placed component and
// the eight filled lines on which the bad calls work.
Answers GoodCalls(PluginHost& host)
{
    Answers a;
    a.list = host.List();
    EXPECT_TRUE(host.Make(1));
    // Copied out at once, because the block belongs to the harness and the next Make overwrites
    // it.
    a.block.assign(host.Block(), host.Block() + 46);
    bool written = false;
    a.info = host.Info(1, &written);
    qimtest::HostHarness& h = *host.harness;
    // One transistor fills eight lines, and the array has exactly that many, so 7 is the last
    // valid line index during the sweep.
    h.ResizeLines(8);
    uint16_t numR = 0;
    uint16_t rank = 0;
    EXPECT_TRUE(InitParCompo(h.owner.Handle(), 0, &numR, &h.components, &h.lines, &h.table, &rank, &h.parameters, 9,
                             h.parameters));
    for (int k = 0; k < 8; ++k)
        a.lineValues.insert(a.lineValues.end(), h.lines[k].RDonne, h.lines[k].RDonne + 10);
    // Messages are not part of the answers; they are dropped here.
    host.TakeLines();
    return a;
}

// One row of the sweep. The exports disagree on what their result means, and the lambdas even this
// out: MakeCompo and InitParCompo return false on failure and are negated, while ChangeCompo,
// OpenCompo, NumChgCompo, CalCompo and CalOpera return true on failure and are passed on
// unchanged.
struct BadCall {
    const char* what;
    // Runs the call; returns true when the export gave its failure result (or,
    // for an export without one, when it left every output alone).
    std::function<bool()> call;
    bool reported;  // a line on the message window is expected
};

}  // namespace

TEST(BadCalls, OneBadArgumentAtATimeIsRefusedAndLosesNothing)
{
    PluginHost host;
    tabor::Database database;
    database.records.push_back(Stored("FIRST"));
    std::vector<double> pnp = NpnNumbers();
    pnp[0] = 2;
    database.records.push_back(Stored("SECOND", pnp));
    host.WriteDatabase(database);
    // Taken before any wrapper calls an export on this file, so the final comparison covers the
    // good calls as well as the bad ones.
    const std::string fileBefore = host.ReadBytes();
    const Answers before = GoodCalls(host);
    // Anchors the before and after comparison to a known text: two equally wrong lists would
    // otherwise match. It is an ASSERT because the rows mean nothing on a session that does not
    // work.
    ASSERT_EQ(before.list, u"PTransistor;IFIRST;ISECOND;");

    qimtest::HostHarness& h = *host.harness;
    // Variables that exist but hold no array. Passing their address differs from passing nullptr,
    // and OpenCompo is tried both ways: "no array" gives nullptr, "empty array" gives &none.
    PTAc none = nullptr;
    PTRc noLines = nullptr;
    TI noValues = nullptr;
    // Eight elements, one for each line, so index 8 is the first one outside. Par2 has a single
    // element, for the one component.
    TI Ai = SharedArray<double>::Create(8);
    TI Vi = SharedArray<double>::Create(8);
    TI Vm = SharedArray<double>::Create(8);
    TI Par = SharedArray<double>::Create(8);
    TI Par2 = SharedArray<double>::Create(1);
    TA TY = SharedArray<TI>::Create(8);
    for (int k = 0; k < 8; ++k)
        TY[k] = SharedArray<double>::Create(4);
    // Line k gets branch k, so a correct call passes the same number as line and as branch; a row
    // that spoils one of them keeps the other valid.
    for (int k = 0; k < 8; ++k)
        h.lines[k].Indice = static_cast<int16_t>(k);
    // Searched by kind, so the rows do not depend on the order in which InitParCompo lays out the
    // lines.
    const int32_t coreLine = [&] {
        for (int32_t k = 0; k < 8; ++k)
            if (h.lines[k].RComposant == qimtest::KindQimTra)
                return k;
        return -1;
    }();
    // With -1 the later rows would fail because of the line index and no longer test the argument
    // they name.
    ASSERT_GE(coreLine, 0);
    // A line whose index is valid but whose kind is not the transistor's own: it checks that
    // CalCompo refuses by kind and not just by range.
    const int32_t resistorLine = [&] {
        for (int32_t k = 0; k < 8; ++k)
            if (h.lines[k].RComposant == CodeRes)
                return k;
        return -1;
    }();
    ASSERT_GE(resistorLine, 0);

    // Takes as parameters the arguments that a row may spoil; the others are fixed to good values,
    // so that a refusal can be traced to one argument.
    auto cal = [&](uint16_t op, PTAc* A, PTRc* R, int32_t i, TI* ai, TI* vi, double* iq, TI* vm, int32_t i1,
                   TI* par, TI* par2, char16_t* ano, int32_t n, TA* ty, int16_t* ok) {
        return CalCompo(op, A, R, 9, &h.table, i, ai, vi, iq, vm, i1, par, par2, 0, 25, 1e-6, false, ano, n, ty, ok,
                        &h.parameters, 0);
    };
    double iq = 0;
    int16_t ok = 0;
    // The rows announce 63 of these 64 units, which leaves one for a terminator.
    char16_t ano[64] = {};
    auto init = [&](uint16_t i, uint16_t* numR, PTAc* A, PTRc* R, uint16_t* rank) {
        return InitParCompo(h.owner.Handle(), i, numR, A, R, &h.table, rank, &h.parameters, 9, h.parameters);
    };
    uint16_t numR = 0;
    uint16_t rank = 0;
    TOpera res{};
    // The fourth parameter is the line and the sixth the branch; the zeros between them are the
    // same in every row.
    auto opera = [&](PTAc* A, PTRc* R, TI* vm, int32_t i, TOpera* out, int32_t i1, TI* par2) {
        return CalOpera(A, R, vm, 0, 9, 0, i, 0, out, i1, 0, 0, 0, 0, 0, 0, 0, par2);
    };
    // A buffer that must stay as it is, for the exports without a failure result.
    auto untouched = [](const std::function<void(char16_t*, int32_t)>& write, int32_t size) {
        // The buffer really has 8 units whatever size is announced. With 0 or a negative size no
        // unit may change; with 8 the size is honest and the export must hold back because of
        // another argument.
        qimtest::GuardedBuffer buffer(8);
        const std::u16string units = buffer.Units();
        write(buffer.data(), size);
        // Both checks are needed: the canaries show writes outside the buffer, the comparison
        // shows writes inside it.
        return buffer.CanariesIntact() && buffer.Units() == units;
    };
    // Capacity 1: room for the terminator alone, and nothing written after it.
    auto terminatorOnly = [](const std::function<void(char16_t*, int32_t)>& write) {
        // The text is exactly 8 units long, so it fills the buffer and leaves no terminator. After
        // the call unit 0 must be zero and units 1 to 7 must still read "BCS;0;0".
        qimtest::GuardedBuffer buffer(8, u"EBCS;0;0");
        const std::u16string units = buffer.Units();
        write(buffer.data(), 1);
        return buffer.CanariesIntact() && buffer.data()[0] == u'\0' && buffer.Units().substr(1) == units.substr(1);
    };
    // Shared by the image rows, each of which sets the marker again before its call, so a handle
    // stored by one row cannot affect the next.
    BitmapHandle bitmap = UnsetBitmap();

    // The lambdas capture the locals by reference and run later, in table order, on one session. A
    // row that changes numR or rank therefore matters to the following ones, which is why the
    // InitParCompo rows set the counters they pass themselves.
    const BadCall calls[] = {
        // Creation and change: an index outside the component array, no array, no data block.
        {"MakeCompo i outside", [&] { return !MakeCompo(h.owner.Handle(), 1, &h.components, &h.table, &h.parameters,
                                                        host.Block(), 9); }, true},
        {"MakeCompo no Dpt", [&] { return !MakeCompo(h.owner.Handle(), 0, &h.components, &h.table, &h.parameters,
                                                     nullptr, 9); }, true},
        {"ChangeCompo i outside", [&] { return ChangeCompo(h.owner.Handle(), 7, 0, &h.components, &h.table,
                                                           &h.parameters, 9); }, true},
        {"OpenCompo no array", [&] { return OpenCompo(h.owner.Handle(), 0, nullptr, &h.table, &h.parameters, 9); }, true},
        {"OpenCompo empty array", [&] { return OpenCompo(h.owner.Handle(), 0, &none, &h.table, &h.parameters, 9); }, true},
        {"NumChgCompo i outside", [&] { return NumChgCompo(h.owner.Handle(), 3, 0, &h.components, &h.table,
                                                           &h.parameters, true, 0, 1); }, true},
        // Text exports: no buffer, or capacities that allow nothing.
        {"GetValCompo no buffer", [&] { GetValCompo(nullptr, 100, 0, 9); return true; }, false},
        {"GetValCompo size 0", [&] { return untouched([](char16_t* b, int32_t s) { GetValCompo(b, s, 0, 9); }, 0); },
         false},
        {"GetCompo size -1", [&] { return untouched([](char16_t* b, int32_t s) { GetCompo(b, s, 9, 0); }, -1); },
         false},
        {"GetCompo size 1", [&] { return terminatorOnly([](char16_t* b, int32_t s) { GetCompo(b, s, 9, 0); }); },
         false},
        {"GetValCompo size 1", [&] {
             return terminatorOnly([](char16_t* b, int32_t s) { GetValCompo(b, s, 0, 9); }); }, false},
        {"CtlValCompo size 1", [&] {
             return terminatorOnly([](char16_t* b, int32_t s) { CtlValCompo(b, s, 0, 9); }); }, false},
        {"PrintCompo size 1", [&] {
             return terminatorOnly([](char16_t* b, int32_t s) {
                 double x = 0, y = 0;
                 bool fin = false;
                 PrintCompo(0, b, s, 0, 9, 0, &x, &y, &fin);
             }); }, false},
        {"InfoCompo size 1", [&] {
             return terminatorOnly([&](char16_t* b, int32_t s) {
                 InfoCompo(h.owner.Handle(), 0, 0, &h.components, &h.table, &h.parameters, b, s, 9);
             }); }, false},
        {"CtlValCompo size INT32_MIN", [&] {
             // The extreme case for a size check: subtracting 1 for the terminator, or negating
             // the value, would overflow an int32_t before any comparison.
             return untouched([](char16_t* b, int32_t s) { CtlValCompo(b, s, 0, 9); }, INT32_MIN); }, false},
        {"PrintCompo size 0", [&] {
             return untouched([](char16_t* b, int32_t s) {
                 double x = 0, y = 0;
                 bool fin = false;
                 PrintCompo(0, b, s, 1, 9, 0, &x, &y, &fin);
             }, 0); }, false},
        {"PrintCompo line INT32_MAX", [&] {
             // Declared outside the inner lambda so that it can be read afterwards. The buffer
             // check stands left of && because it makes the call; in the other order fin would
             // still be false when tested.
             bool fin = false;
             return untouched([&](char16_t* b, int32_t s) {
                 double x = 0, y = 0;
                 PrintCompo(0, b, s, INT32_MAX, 9, 0, &x, &y, &fin);
             }, 8) && fin; }, false},
        {"InfoCompo i outside", [&] {
             // The harness has one component, so 9 is outside, while the announced 8 units are
             // really there.
             return untouched([&](char16_t* b, int32_t s) {
                 InfoCompo(h.owner.Handle(), 9, 0, &h.components, &h.table, &h.parameters, b, s, 9);
             }, 8); }, true},
        {"InfoCompo no array", [&] {
             return untouched([&](char16_t* b, int32_t s) {
                 InfoCompo(h.owner.Handle(), 0, 0, nullptr, &h.table, &h.parameters, b, s, 9);
             }, 8); }, true},
        {"InfoCompo size -5", [&] {
             return untouched([&](char16_t* b, int32_t s) {
                 InfoCompo(h.owner.Handle(), 0, 0, &h.components, &h.table, &h.parameters, b, s, 9);
             }, -5); }, false},
        {"Identity no buffers", [&] {
             // The export gives no result to look at; the row passes if the call returns at all.
             Identity(nullptr, 10, nullptr, 10, nullptr, 10, nullptr, 10, nullptr, 10);
             return true; }, false},
        {"Identity capacity 0", [&] {
             // Each row of s has room for 4 bytes although 0 is announced, so a write beyond the
             // first byte replaces a 7 without leaving the array.
             uint8_t s[5][4] = {{7, 7, 7, 7}, {7, 7, 7, 7}, {7, 7, 7, 7}, {7, 7, 7, 7}, {7, 7, 7, 7}};
             Identity(s[0], 0, s[1], 0, s[2], 0, s[3], 0, s[4], 0);
             // A short string of capacity 0 is its length byte alone: 0.
             for (auto& text : s)
                 if (text[0] != 0 || text[1] != 7 || text[2] != 7 || text[3] != 7)
                     return false;
             return true; }, false},
        // Images: a record outside the file, no component.
        {"ImagCompo record 3 of 2", [&] { bitmap = UnsetBitmap(); ImagCompo(3, &bitmap, 0);
                                          return bitmap == UnsetBitmap(); }, true},
        {"ImagCompo record -1", [&] { bitmap = UnsetBitmap(); ImagCompo(-1, &bitmap, 0);
                                      return bitmap == UnsetBitmap(); }, true},
        // The simulation entries: indexes outside the arrays, missing arrays and variables.
        {"InitParCompo i outside", [&] { numR = 0; rank = 0; return !init(4, &numR, &h.components, &h.lines, &rank)
                                                                && numR == 0 && rank == 0; }, true},
        {"InitParCompo no NumR", [&] { rank = 0; return !init(0, nullptr, &h.components, &h.lines, &rank); }, true},
        {"InitParCompo no Rang", [&] { numR = 0; return !init(0, &numR, &h.components, &h.lines, nullptr); }, true},
        {"InitParCompo no lines", [&] { numR = 0; rank = 0; return !init(0, &numR, &h.components, &noLines, &rank); },
         true},
        {"InitParCompo NumR past the lines", [&] { numR = 3; rank = 0;
                                                   // Eight lines starting at index 3 would need indexes
                                                   // 3 to 10, but the array ends at 7.
                                                   return !init(0, &numR, &h.components, &h.lines, &rank); }, true},
        {"InitParCompo rank would pass 65535", [&] { numR = 0; rank = 65530;
                                                     // A uint16_t ends at 65535, so from 65530 only five
                                                     // more steps fit before it would wrap to 0.
                                                     return !init(0, &numR, &h.components, &h.lines, &rank); }, true},
        {"CalCompo line outside", [&] { return cal(2, &h.components, &h.lines, 8, &Ai, &Vi, &iq, &Vm, 0, &Par, &Par2,
                                                   ano, 63, &TY, &ok); }, true},
        {"CalCompo line -1", [&] { return cal(2, &h.components, &h.lines, -1, &Ai, &Vi, &iq, &Vm, 0, &Par, &Par2,
                                              ano, 63, &TY, &ok); }, true},
        {"CalCompo branch outside", [&] { return cal(2, &h.components, &h.lines, coreLine, &Ai, &Vi, &iq, &Vm, 8,
                                                     &Par, &Par2, ano, 63, &TY, &ok); }, true},
        {"CalCompo no Vm", [&] { return cal(1, &h.components, &h.lines, coreLine, &Ai, &Vi, &iq, &noValues,
                                            coreLine, &Par, &Par2, ano, 63, &TY, &ok); }, true},
        {"CalCompo no Par2", [&] { return cal(5, &h.components, &h.lines, coreLine, &Ai, &Vi, &iq, &Vm, coreLine,
                                              &Par, nullptr, ano, 63, &TY, &ok); }, true},
        {"CalCompo N -1", [&] { return cal(5, &h.components, &h.lines, coreLine, &Ai, &Vi, &iq, &Vm, coreLine,
                                           &Par, &Par2, ano, -1, &TY, &ok); }, true},
        {"CalCompo a resistor's line", [&] { return cal(2, &h.components, &h.lines, resistorLine, &Ai, &Vi, &iq,
                                                        &Vm, resistorLine, &Par, &Par2, ano, 63, &TY, &ok); }, true},
        {"CalOpera line outside", [&] { return opera(&h.components, &h.lines, &Vm, 8, &res, 0, &Par2); }, true},
        {"CalOpera no Res", [&] { return opera(&h.components, &h.lines, &Vm, coreLine, nullptr, coreLine, &Par2); },
         true},
        {"CalOpera no components", [&] { return opera(nullptr, &h.lines, &Vm, coreLine, &res, coreLine, &Par2); },
         true},
    };
    for (const BadCall& c : calls) {
        SCOPED_TRACE(c.what);
        // Empties the window first, so that the lines read after the call belong to this row
        // alone.
        host.TakeLines();
        // EXPECT, not ASSERT: a failing row is recorded under its trace name and the sweep goes
        // on.
        EXPECT_TRUE(c.call()) << "no failure result, or an output was written";
        const std::vector<std::string> lines = host.TakeLines();
        // Works in one direction only: a row marked false may still report something, and such
        // lines go through the prefix check below too.
        if (c.reported) {
            EXPECT_FALSE(lines.empty()) << "no report";
        }
        // Searching backwards from position 0 can match only at the start, so this is a test for
        // the prefix.
        for (const std::string& line : lines)
            EXPECT_EQ(line.rfind("0101;QimTra.dll;", 0), 0u) << line;
    }

    // The inner arrays go first, because their handles are stored in TY and would be lost with it.
    for (int k = 0; k < 8; ++k)
        SharedArray<double>::Release(TY[k]);
    SharedArray<TI>::Release(TY);
    for (TI* array : {&Ai, &Vi, &Vm, &Par, &Par2})
        SharedArray<double>::Release(*array);

    // Compared before the good calls run again, so that a difference here cannot come from the
    // second round.
    EXPECT_EQ(host.ReadBytes(), fileBefore);
    const Answers after = GoodCalls(host);
    // Compared field by field, so that a failure shows which answer changed. The doubles must
    // match exactly, since the same calls on the same record are repeated.
    EXPECT_EQ(after.list, before.list);
    EXPECT_EQ(after.block, before.block);
    EXPECT_EQ(after.info, before.info);
    EXPECT_EQ(after.lineValues, before.lineValues);
}
