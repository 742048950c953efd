// The host records at run time: a value written through a raw byte offset must
// be read back by the field of that name, and a field written by name must land
// at its offset. (Sizes and offsets are also checked when the code compiles;
// this catches a field whose type has the wrong width or signedness.)
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "contract/UtilTrU4.h"

namespace {

// Writes `value` at `offset` of a zeroed record and reads it through `field`;
// then writes through `field` into a fresh record and compares the raw bytes.
template <class Record, class T, class Field>
void CheckField(const char* name, size_t offset, T value, Field field)
{
    // All fields go through this one template, so the trace puts the field's name into a failure
    // message that would otherwise show just a line in here.
    SCOPED_TRACE(name);
    // Keeps the raw copies below inside the record: a wrong offset ends the check instead of
    // writing past the buffer.
    ASSERT_LE(offset + sizeof(T), sizeof(Record));
    auto raw = std::make_unique<unsigned char[]>(sizeof(Record));
    std::memset(raw.get(), 0, sizeof(Record));
    std::memcpy(raw.get() + offset, &value, sizeof(T));
    Record record;
    std::memcpy(&record, raw.get(), sizeof(Record));
    // First direction, bytes to field. A wrong signedness shows here: 65535 stored as uint16_t
    // reads as -1 through an int16_t field, and the two compare unequal as int.
    EXPECT_EQ(field(record), value);

    Record written;
    std::memset(&written, 0, sizeof(Record));
    // Second direction, field to bytes. The accessor has to return a reference, which is why the
    // callers' lambdas are declared with auto&; a returned copy would leave the record unchanged.
    field(written) = value;
    std::memcpy(raw.get(), &written, sizeof(Record));
    T atOffset;
    std::memcpy(&atOffset, raw.get() + offset, sizeof(T));
    EXPECT_EQ(atOffset, value);
    // Nothing else of the record changed.
    for (size_t k = 0; k < sizeof(Record); ++k) {
        // Looks at the bytes outside the value's own range. If a field were wider than T, a
        // negative value such as -7 would fill the extra bytes with 0xFF and be caught here.
        if (k < offset || k >= offset + sizeof(T)) {
            ASSERT_EQ(raw[k], 0) << "byte " << k;
        }
    }
}

}  // namespace

TEST(Layouts, AComposantFieldsAtTheirOffsets)
{
    // Serves only as an address to store in RPtr; its contents are not read. Its 67 doubles take
    // 536 bytes, the value TailleDpt is checked against in the last test.
    double block[67] = {};
    CheckField<AComposant>("RComposant", 0, uint32_t{0xDEADBEEF}, [](AComposant& a) -> auto& { return a.RComposant; });
    CheckField<AComposant>("RNumCompo", 4, uint16_t{65535}, [](AComposant& a) -> auto& { return a.RNumCompo; });
    CheckField<AComposant>("RTypCompo[0]", 6, char16_t{u'T'}, [](AComposant& a) -> auto& { return a.RTypCompo[0]; });
    // Characters are two bytes wide, so index 9 lies at 6 + 9 * 2 = 24. The array ends at 26 and
    // RX follows at 28, its next four-byte boundary.
    CheckField<AComposant>("RTypCompo[9]", 24, char16_t{u'z'}, [](AComposant& a) -> auto& { return a.RTypCompo[9]; });
    CheckField<AComposant>("RX", 28, int32_t{-7}, [](AComposant& a) -> auto& { return a.RX; });
    CheckField<AComposant>("BX", 36, uint16_t{16}, [](AComposant& a) -> auto& { return a.BX; });
    CheckField<AComposant>("RangCompo", 44, uint16_t{40000}, [](AComposant& a) -> auto& { return a.RangCompo; });
    // A negative angle proves the field is signed: read as uint16_t it would be 65446.
    CheckField<AComposant>("RotationA", 46, int16_t{-90}, [](AComposant& a) -> auto& { return a.RotationA; });
    CheckField<AComposant>("RNbBorn", 50, uint16_t{3}, [](AComposant& a) -> auto& { return a.RNbBorn; });
    CheckField<AComposant>("RBorne[0].X", 52, uint16_t{8}, [](AComposant& a) -> auto& { return a.RBorne[0].X; });
    // Terminals are 12 bytes apart starting at 52, so Broche, the last byte of the third one, lies
    // at 52 + 24 + 11 = 87.
    CheckField<AComposant>("RBorne[2].Broche", 52 + 2 * 12 + 11, uint8_t{3},
                           [](AComposant& a) -> auto& { return a.RBorne[2].Broche; });
    // A high index multiplies any error in the terminal size: with 13 bytes instead of 12, element
    // 60 would be 60 bytes away from the expected 774.
    CheckField<AComposant>("RBorne[60].Y", 52 + 60 * 12 + 2, uint16_t{15},
                           [](AComposant& a) -> auto& { return a.RBorne[60].Y; });
    CheckField<AComposant>("Rien2", 5664, int16_t{-2}, [](AComposant& a) -> auto& { return a.Rien2; });
    CheckField<AComposant>("ADonne[0][0]", 5666, char16_t{u'E'}, [](AComposant& a) -> auto& { return a.ADonne[0][0]; });
    // A row holds 16 two-byte characters, 32 bytes, and its last character starts at byte 30. Row
    // 5 gives 5666 + 160 + 30 = 5856.
    CheckField<AComposant>("ADonne[5][15]", 5666 + 5 * 32 + 30, char16_t{u'9'},
                           [](AComposant& a) -> auto& { return a.ADonne[5][15]; });
    CheckField<AComposant>("ADonne[19][15]", 5666 + 19 * 32 + 30, char16_t{u'x'},
                           [](AComposant& a) -> auto& { return a.ADonne[19][15]; });
    CheckField<AComposant>("RInvers", 6632, int16_t{-1}, [](AComposant& a) -> auto& { return a.RInvers; });
    CheckField<AComposant>("TempTag", 6635, uint8_t{0xA5}, [](AComposant& a) -> auto& { return a.TempTag; });
    // The eight bytes all differ, so a field cut to 32 bits or with its halves exchanged cannot
    // read back the same value.
    CheckField<AComposant>("RPtrCompo", 6640, uint64_t{0x0123456789ABCDEF},
                           [](AComposant& a) -> auto& { return a.RPtrCompo; });
    CheckField<AComposant>("TypeRecCtrl", 6656, 2.5, [](AComposant& a) -> auto& { return a.TypeRecCtrl; });
    CheckField<AComposant>("LgPtr", 6664, uint16_t{1234}, [](AComposant& a) -> auto& { return a.LgPtr; });
    CheckField<AComposant>("RLgPtr", 6666, uint16_t{536}, [](AComposant& a) -> auto& { return a.RLgPtr; });
    CheckField<AComposant>("RPtr", 6672, static_cast<double*>(block), [](AComposant& a) -> auto& { return a.RPtr; });
}

TEST(Layouts, RComposantFieldsAtTheirOffsets)
{
    CheckField<RComposant>("RComposant", 0, CodeRes, [](RComposant& r) -> auto& { return r.RComposant; });
    CheckField<RComposant>("RNumCompo", 4, uint16_t{2}, [](RComposant& r) -> auto& { return r.RNumCompo; });
    CheckField<RComposant>("AffiCompo", 8, int32_t{-3}, [](RComposant& r) -> auto& { return r.AffiCompo; });
    CheckField<RComposant>("LienCompo", 12, int32_t{999999}, [](RComposant& r) -> auto& { return r.LienCompo; });
    CheckField<RComposant>("RangCompo", 16, uint16_t{65000}, [](RComposant& r) -> auto& { return r.RangCompo; });
    CheckField<RComposant>("RNbBorn", 18, uint16_t{2}, [](RComposant& r) -> auto& { return r.RNbBorn; });
    // RComposant has its terminals at 20, again 12 bytes apart: the second starts at 32 and its
    // LienType lies at 36.
    CheckField<RComposant>("RBorne[1].LienType", 20 + 12 + 4, uint32_t{0x2E808424},
                           [](RComposant& r) -> auto& { return r.RBorne[1].LienType; });
    CheckField<RComposant>("RBorne[1].LienRang", 20 + 12 + 8, uint16_t{7},
                           [](RComposant& r) -> auto& { return r.RBorne[1].LienRang; });
    CheckField<RComposant>("RBorne[1].LienBorne", 20 + 12 + 10, uint8_t{1},
                           [](RComposant& r) -> auto& { return r.RBorne[1].LienBorne; });
    // Two terminals from 20 end at 44, where RABorn[0] lies; the second two-byte entry is
    // therefore at 46.
    CheckField<RComposant>("RABorn[1]", 46, int16_t{-1}, [](RComposant& r) -> auto& { return r.RABorn[1]; });
    // A plain char is unsigned on some platforms and would give 255 here, so -1 checks that the
    // byte is signed.
    CheckField<RComposant>("Sens", 48, int8_t{-1}, [](RComposant& r) -> auto& { return r.Sens; });
    CheckField<RComposant>("Rien2", 52, int32_t{-5}, [](RComposant& r) -> auto& { return r.Rien2; });
    CheckField<RComposant>("Indice", 56, int16_t{-1}, [](RComposant& r) -> auto& { return r.Indice; });
    CheckField<RComposant>("RDonne[0]", 72, 1.0e-12, [](RComposant& r) -> auto& { return r.RDonne[0]; });
    // Index 9 lies 9 * 8 = 72 bytes after the start at 72, which gives 144. Its eight bytes end at
    // 152, the record size checked below.
    CheckField<RComposant>("RDonne[9]", 144, -3.25, [](RComposant& r) -> auto& { return r.RDonne[9]; });
}

TEST(Layouts, TabLibDllFieldsAtTheirOffsets)
{
    CheckField<TabLibDll>("Name[0]", 0, char16_t{u'q'}, [](TabLibDll& t) -> auto& { return t.Name[0]; });
    CheckField<TabLibDll>("Name[16]", 32, char16_t{u'l'}, [](TabLibDll& t) -> auto& { return t.Name[16]; });
    // A handle needs all 64 bits. Narrowed to 32 bits this one would read back as 0x76543210.
    CheckField<TabLibDll>("Handle", 40, uint64_t{0xFEDCBA9876543210},
                          [](TabLibDll& t) -> auto& { return t.Handle; });
    CheckField<TabLibDll>("Composant", 48, uint32_t{0x80000001}, [](TabLibDll& t) -> auto& { return t.Composant; });
    CheckField<TabLibDll>("RangCp", 54, uint16_t{9}, [](TabLibDll& t) -> auto& { return t.RangCp; });
    CheckField<TabLibDll>("Activate", 57, uint8_t{1}, [](TabLibDll& t) -> auto& { return t.Activate; });
    CheckField<TabLibDll>("NbrCompo", 60, uint16_t{65535}, [](TabLibDll& t) -> auto& { return t.NbrCompo; });
}

TEST(Layouts, TGestAndTBorneFieldsAtTheirOffsets)
{
    CheckField<TGest>("Circuit", 0, int32_t{-1}, [](TGest& g) -> auto& { return g.Circuit; });
    CheckField<TGest>("Sommet[0]", 4, uint16_t{9999}, [](TGest& g) -> auto& { return g.Sommet[0]; });
    // Sixty two-byte entries after 4 give 124. The entry ends at 126, directly where ZeroPot
    // starts, so an entry of another width would move both.
    CheckField<TGest>("Sommet[60]", 124, uint16_t{9998}, [](TGest& g) -> auto& { return g.Sommet[60]; });
    CheckField<TGest>("ZeroPot", 126, true, [](TGest& g) -> auto& { return g.ZeroPot; });
    CheckField<TBorne>("LienType", 4, uint32_t{0xFFFFFFFF}, [](TBorne& b) -> auto& { return b.LienType; });
    CheckField<TBorne>("LienBorne", 10, uint8_t{1}, [](TBorne& b) -> auto& { return b.LienBorne; });
    CheckField<TBorne>("Broche", 11, uint8_t{4}, [](TBorne& b) -> auto& { return b.Broche; });
}

TEST(Layouts, TBlockParFieldsAtTheirOffsets)
{
    // Pa and PD hold pointers to the host's pointers. These two variables supply real addresses to
    // store; the null values in them are not looked at.
    PTAc components = nullptr;
    TabDll table = nullptr;
    CheckField<TBlockPar>("Ni", 0, int32_t{-1}, [](TBlockPar& b) -> auto& { return b.Ni; });
    CheckField<TBlockPar>("JNbrComposant", 12, uint16_t{65535}, [](TBlockPar& b) -> auto& { return b.JNbrComposant; });
    CheckField<TBlockPar>("iB", 16, int32_t{-2}, [](TBlockPar& b) -> auto& { return b.iB; });
    CheckField<TBlockPar>("T", 24, 1e-9, [](TBlockPar& b) -> auto& { return b.T; });
    // The label is in lower case, but the field is Auto because auto is a C++ keyword and cannot
    // name a member.
    CheckField<TBlockPar>("auto", 32, true, [](TBlockPar& b) -> auto& { return b.Auto; });
    CheckField<TBlockPar>("Err", 34, true, [](TBlockPar& b) -> auto& { return b.Err; });
    CheckField<TBlockPar>("VPci", 40, 1e-6, [](TBlockPar& b) -> auto& { return b.VPci; });
    CheckField<TBlockPar>("VTa", 56, 27.0, [](TBlockPar& b) -> auto& { return b.VTa; });
    CheckField<TBlockPar>("NumLg", 64, uint16_t{57}, [](TBlockPar& b) -> auto& { return b.NumLg; });
    CheckField<TBlockPar>("Pa", 72, &components, [](TBlockPar& b) -> auto& { return b.Pa; });
    CheckField<TBlockPar>("PD", 152, &table, [](TBlockPar& b) -> auto& { return b.PD; });
    CheckField<TBlockPar>("Termine", 184, uint64_t{0x1122334455667788},
                          [](TBlockPar& b) -> auto& { return b.Termine; });
}

TEST(Layouts, ElementsOfAnArrayFollowAtTheRecordSize)
{
    AComposant components[2];
    RComposant lines[2];
    TabLibDll entries[2];
    // The distance between neighbours includes padding at the end of a record, which the field
    // checks cannot see. The last TabLibDll field checked ends at byte 62, yet the next entry
    // starts at 64. A wrong distance would leave element 0 right and shift those after it.
    EXPECT_EQ(reinterpret_cast<char*>(&components[1]) - reinterpret_cast<char*>(&components[0]), 6680);
    EXPECT_EQ(reinterpret_cast<char*>(&lines[1]) - reinterpret_cast<char*>(&lines[0]), 152);
    EXPECT_EQ(reinterpret_cast<char*>(&entries[1]) - reinterpret_cast<char*>(&entries[0]), 64);
    EXPECT_EQ(TailleDpt, 536);
}
