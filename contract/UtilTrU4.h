// Records and arrays shared with the host program and the family libraries.
// The layouts are a binary contract with separately built programs: every
// offset and size below is checked at compile time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/HostWindow.h"

// Kind code of the family's linear resistor element.
inline constexpr uint32_t CodeRes = 0x2E808424u;

// Size in bytes of a placed transistor's data block (67 doubles).
inline constexpr int32_t TailleDpt = 536;

#pragma pack(push, 8)

// Twelve bytes without a hole: 2 + 2 + 4 + 2 + 1 + 1. AComposant and TRComposant both embed arrays
// of this record, so a change of its size would shift the fields behind RBorne in both.
struct TBorne {
    uint16_t X;
    uint16_t Y;
    uint32_t LienType;
    uint16_t LienRang;
    uint8_t LienBorne;
    uint8_t Broche;
};

// A fixed record of 6680 bytes whose alignment holes are spelled out as pad fields named after
// their offset. The pointer at the end takes 8 bytes, so the layout only holds in a 64-bit build.
// A plain copy of the record copies the address in RPtr, not the doubles behind it: both copies
// then point to the same block.
struct AComposant {
    uint32_t RComposant;
    uint16_t RNumCompo;
    char16_t RTypCompo[10];
    // RTypCompo ends at 6 + 10 x 2 = 26; these two bytes bring RX to 28, the multiple of 4 it
    // needs.
    uint8_t pad26[2];
    int32_t RX;
    int32_t RY;
    uint16_t BX;
    uint16_t BY;
    uint16_t PageCompo;
    int16_t Rien3;
    uint16_t RangCompo;
    int16_t RotationA;
    uint8_t RInterdit[2];
    uint16_t RNbBorn;
    // Room for 61 entries is always present, whatever RNbBorn says: 61 x 12 = 732 bytes, and 52 +
    // 732 = 784, where RBornS starts.
    TBorne RBorne[61];
    uint8_t RBornS[4880];
    int16_t Rien2;
    // 20 rows of 16 UTF-16 units, 640 bytes in all. They need only an even address, so they follow
    // Rien2 directly at 5666 and end at 6306.
    char16_t ADonne[20][16];
    uint8_t pad6306[6];
    uint8_t ADonDll[320];
    int16_t RInvers;
    uint8_t PosText;
    uint8_t TempTag;
    uint8_t pad6636[4];
    uint64_t RPtrCompo;
    double TypeEnvCtrl;
    double TypeRecCtrl;
    uint16_t LgPtr;
    uint16_t RLgPtr;
    uint8_t pad6668[4];
    double* RPtr;
};

// The host names this record RComposant, like its first field; C++ forbids a
// member named after its class, so the struct is TRComposant with an alias.
struct TRComposant {
    uint32_t RComposant;
    uint16_t RNumCompo;
    uint8_t pad6[2];
    int32_t AffiCompo;
    int32_t LienCompo;
    uint16_t RangCompo;
    uint16_t RNbBorn;
    // Two entries here against 61 in AComposant: only the indexes 0 and 1 exist, so a loop written
    // for the placed component cannot be reused unchanged.
    TBorne RBorne[2];
    int16_t RABorn[2];
    int8_t Sens;
    uint8_t Rien1[3];
    int32_t Rien2;
    int16_t Indice;
    // The 14 bytes fill 58 to 72 exactly, so that the doubles of RDonne start on a multiple of 8
    // without a hidden hole.
    uint8_t Rien3[14];
    double RDonne[10];
};
using RComposant = TRComposant;

struct TabLibDll {
    char16_t Name[17];
    uint8_t pad34[6];
    // Kept as a 64-bit integer and not as a pointer type, so a cast is needed before it can serve
    // as one.
    uint64_t Handle;
    uint32_t Composant;
    uint16_t Operat;
    uint16_t RangCp;
    uint8_t Divers;
    uint8_t Activate;
    uint16_t NbrMaxCompo;
    uint16_t NbrCompo;
    uint8_t pad62[2];
};

// Sommet has as many entries as RBorne in AComposant. It ends at 4 + 61 x 2 = 126, the flag takes
// one byte, and the last pad byte rounds the record up to 128 for use in an array.
struct TGest {
    int32_t Circuit;
    uint16_t Sommet[61];
    bool ZeroPot;
    uint8_t pad127;
};

// Shared-array variables: a pointer to the first element (null = empty array).
using TI = double*;          // vector of doubles
using TA = TI*;              // matrix, row by row
using PTA = TA*;             // address of a TA variable
using PTPa = double*;        // host parameter block
using PPTp = PTPa*;
using PTAc = AComposant*;    // placed components
using PPTa = PTAc*;
using PTRc = RComposant*;    // calculation lines
using PPTr = PTRc*;
using TabDll = TabLibDll*;   // table of loaded libraries
using PTabd = TabDll*;

// A component's calculation entry; returns true on failure.
using TCalCompo = bool (*)(uint16_t Op, PTAc* A, PTRc* R, uint16_t NumLg, TabDll* TBDll,
                           int32_t i, TI* Ai, TI* Vi, double* iq, TI* Vm, int32_t i1, TI* Par,
                           TI* Par2, double Dxt, double Ta, double T, bool Def, char16_t* Ano,
                           int32_t N, TA* TY, int16_t* Ok, PTPa* Parm, int32_t iB);

// Gathers in one record much of what a TCalCompo entry takes as separate arguments. Pa, PR, PD and
// Parms are addresses of array variables, one level above the arrays, so an array that is replaced
// later is still found through them. Par, Par2, Vm, Vj, Am and Aj hold the arrays' own addresses
// and go stale in that case. The entry's Vm, Par and Par2 arguments are TI*, so from here they are
// passed as the address of the field.
struct TBlockPar {
    int32_t Ni;
    int32_t j;
    int32_t l;
    uint16_t JNbrComposant;
    uint8_t pad14[2];
    int32_t iB;
    uint8_t pad20[4];
    double T;
    // Three one-byte flags at 32, 33 and 34; the five pad bytes after them bring VPci to 40.
    bool Auto;   // the host calls this flag "auto"
    bool Preci;
    bool Err;
    uint8_t pad35[5];
    double VPci;
    double Dxt;
    double VTa;
    uint16_t NumLg;
    uint8_t pad66[6];
    PPTa Pa;
    PPTr PR;
    // Three levels deep: the variable's address, the table of rows, then a row. One element is
    // (*A)[row][column].
    PTA A;
    PTA C;
    TI Par;
    TI Par2;
    TI Vm;
    TI Vj;
    TI Am;
    TI Aj;
    PTabd PD;
    PPTp Parms;
    TCalCompo* TAdr;   // shared array, one entry per branch
    TGest* Gest;       // shared array, one entry per line
    uint64_t Termine;
};

// Operating-point result of CalOpera.
struct TOpera {
    double ROpera;
    double COpera;
    // Its offset has no check of its own below, but COpera at 8 and Code at 64 leave room for
    // exactly these 48 bytes.
    double Extra[6];
    uint16_t Code;
    uint8_t pad66[6];
    uint64_t Reserved1;
    int32_t Index1;
    uint8_t pad84[4];
    uint64_t Reserved2;
    int32_t Index2;
    // Index2 ends at 100; rounding up to 104 keeps the doubles aligned from one element to the
    // next in an array.
    uint8_t pad100[4];
};

#pragma pack(pop)

// When one of these checks fails, the struct has to be brought back to the number, not the number
// to the struct: programs already built keep using the old offsets.
static_assert(sizeof(TBorne) == 12);
static_assert(offsetof(TBorne, X) == 0 && offsetof(TBorne, Y) == 2);
static_assert(offsetof(TBorne, LienType) == 4 && offsetof(TBorne, LienRang) == 8);
static_assert(offsetof(TBorne, LienBorne) == 10 && offsetof(TBorne, Broche) == 11);

// Each offset is the previous one plus that field's size and any pad. At the end: RLgPtr at 6666 +
// 2 + 4 pad bytes = 6672 for RPtr, and 8 more give 6680.
static_assert(sizeof(AComposant) == 6680);
static_assert(offsetof(AComposant, RComposant) == 0);
static_assert(offsetof(AComposant, RNumCompo) == 4);
static_assert(offsetof(AComposant, RTypCompo) == 6);
static_assert(offsetof(AComposant, RX) == 28);
static_assert(offsetof(AComposant, RY) == 32);
static_assert(offsetof(AComposant, BX) == 36);
static_assert(offsetof(AComposant, BY) == 38);
static_assert(offsetof(AComposant, PageCompo) == 40);
static_assert(offsetof(AComposant, Rien3) == 42);
static_assert(offsetof(AComposant, RangCompo) == 44);
static_assert(offsetof(AComposant, RotationA) == 46);
static_assert(offsetof(AComposant, RInterdit) == 48);
static_assert(offsetof(AComposant, RNbBorn) == 50);
static_assert(offsetof(AComposant, RBorne) == 52);
static_assert(offsetof(AComposant, RBornS) == 784);
static_assert(offsetof(AComposant, Rien2) == 5664);
static_assert(offsetof(AComposant, ADonne) == 5666);
static_assert(offsetof(AComposant, ADonDll) == 6312);
static_assert(offsetof(AComposant, RInvers) == 6632);
static_assert(offsetof(AComposant, PosText) == 6634);
static_assert(offsetof(AComposant, TempTag) == 6635);
static_assert(offsetof(AComposant, RPtrCompo) == 6640);
static_assert(offsetof(AComposant, TypeEnvCtrl) == 6648);
static_assert(offsetof(AComposant, TypeRecCtrl) == 6656);
static_assert(offsetof(AComposant, LgPtr) == 6664);
static_assert(offsetof(AComposant, RLgPtr) == 6666);
static_assert(offsetof(AComposant, RPtr) == 6672);

// In the next check the first RComposant is the alias of the struct and the second is its first
// field.
static_assert(sizeof(RComposant) == 152);
static_assert(offsetof(RComposant, RComposant) == 0);
static_assert(offsetof(RComposant, RNumCompo) == 4);
static_assert(offsetof(RComposant, AffiCompo) == 8);
static_assert(offsetof(RComposant, LienCompo) == 12);
static_assert(offsetof(RComposant, RangCompo) == 16);
static_assert(offsetof(RComposant, RNbBorn) == 18);
static_assert(offsetof(RComposant, RBorne) == 20);
static_assert(offsetof(RComposant, RABorn) == 44);
static_assert(offsetof(RComposant, Sens) == 48);
static_assert(offsetof(RComposant, Rien1) == 49);
static_assert(offsetof(RComposant, Rien2) == 52);
static_assert(offsetof(RComposant, Indice) == 56);
static_assert(offsetof(RComposant, Rien3) == 58);
static_assert(offsetof(RComposant, RDonne) == 72);

static_assert(sizeof(TabLibDll) == 64);
static_assert(offsetof(TabLibDll, Name) == 0);
static_assert(offsetof(TabLibDll, Handle) == 40);
static_assert(offsetof(TabLibDll, Composant) == 48);
static_assert(offsetof(TabLibDll, Operat) == 52);
static_assert(offsetof(TabLibDll, RangCp) == 54);
static_assert(offsetof(TabLibDll, Divers) == 56);
static_assert(offsetof(TabLibDll, Activate) == 57);
static_assert(offsetof(TabLibDll, NbrMaxCompo) == 58);
static_assert(offsetof(TabLibDll, NbrCompo) == 60);

static_assert(sizeof(TGest) == 128);
static_assert(offsetof(TGest, Circuit) == 0);
static_assert(offsetof(TGest, Sommet) == 4);
static_assert(offsetof(TGest, ZeroPot) == 126);

// The language leaves the size of bool to the compiler, while Auto, Preci, Err and ZeroPot each
// count on one byte.
static_assert(sizeof(bool) == 1);
static_assert(sizeof(TBlockPar) == 192);
static_assert(offsetof(TBlockPar, Ni) == 0);
static_assert(offsetof(TBlockPar, j) == 4);
static_assert(offsetof(TBlockPar, l) == 8);
static_assert(offsetof(TBlockPar, JNbrComposant) == 12);
static_assert(offsetof(TBlockPar, iB) == 16);
static_assert(offsetof(TBlockPar, T) == 24);
static_assert(offsetof(TBlockPar, Auto) == 32);
static_assert(offsetof(TBlockPar, Preci) == 33);
static_assert(offsetof(TBlockPar, Err) == 34);
static_assert(offsetof(TBlockPar, VPci) == 40);
static_assert(offsetof(TBlockPar, Dxt) == 48);
static_assert(offsetof(TBlockPar, VTa) == 56);
static_assert(offsetof(TBlockPar, NumLg) == 64);
static_assert(offsetof(TBlockPar, Pa) == 72);
static_assert(offsetof(TBlockPar, PR) == 80);
static_assert(offsetof(TBlockPar, A) == 88);
static_assert(offsetof(TBlockPar, C) == 96);
static_assert(offsetof(TBlockPar, Par) == 104);
static_assert(offsetof(TBlockPar, Par2) == 112);
static_assert(offsetof(TBlockPar, Vm) == 120);
static_assert(offsetof(TBlockPar, Vj) == 128);
static_assert(offsetof(TBlockPar, Am) == 136);
static_assert(offsetof(TBlockPar, Aj) == 144);
static_assert(offsetof(TBlockPar, PD) == 152);
static_assert(offsetof(TBlockPar, Parms) == 160);
static_assert(offsetof(TBlockPar, TAdr) == 168);
static_assert(offsetof(TBlockPar, Gest) == 176);
static_assert(offsetof(TBlockPar, Termine) == 184);

static_assert(sizeof(TOpera) == 104);
static_assert(offsetof(TOpera, ROpera) == 0 && offsetof(TOpera, COpera) == 8);
static_assert(offsetof(TOpera, Code) == 64 && offsetof(TOpera, Reserved1) == 72);
static_assert(offsetof(TOpera, Index1) == 80 && offsetof(TOpera, Reserved2) == 88);
static_assert(offsetof(TOpera, Index2) == 96);
