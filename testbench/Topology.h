// The test circuit's topology for the solver: a node number for every pin, the
// branches, the incidence matrix, the calculation entry of each branch and,
// through the math library's CycMat, the loop matrix.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "contract/UtilTrU4.h"
#include "plugin/Errors.h"

namespace qimtra {

// Node numbers in TGest.Sommet while the walks run.
inline constexpr uint16_t FreeNode = 9999;    // not yet assigned
inline constexpr uint16_t MarkedNode = 9998;   // marked during a walk
inline constexpr int32_t BrokenLink = 999999;     // LienCompo of a line whose links are broken

// What the topology owns. The block's A and C point at TA and TC here, so the
// object must stay in place while the block is used.
struct CircuitTopology {
    int32_t b = 0;  // branches
    int32_t N = 0;  // nodes other than the ground node 0
    ::TA TA = nullptr;  // b rows of N + 1: -1 at pin 0's node, +1 at pin 1's
    ::TA TC = nullptr;  // b rows of b - N, filled by CycMat

    CircuitTopology() = default;
    CircuitTopology(const CircuitTopology&) = delete;
    CircuitTopology& operator=(const CircuitTopology&) = delete;
    ~CircuitTopology();
};

struct TopologyOutcome {
    bool ok = false;                 // the measurement may go on
    std::u16string s1;               // information line to send, empty for none
    std::optional<Erreur> error;     // numbered error line to send
};

// True for a ground line: kind CodeRes and RNumCompo 0.
bool IsGroundLine(const RComposant& line);

// Works out lines 0 to LigneTest of R: fills BlkPar.Gest, BlkPar.TAdr,
// BlkPar.A, BlkPar.C, the lines' Indice and `topo` (whose earlier arrays are
// released first). PD is the host's library table; CycMat comes from the
// math library of the module state. `date` starts the information lines.
TopologyOutcome BuildTopology(PTRc R, uint16_t LigneTest, TabDll PD, TBlockPar& BlkPar, CircuitTopology& topo,
                              const std::u16string& date);

// Frees what BuildTopology allocated in the block and in `topo`.
void ReleaseTopology(TBlockPar& BlkPar, CircuitTopology& topo);

}  // namespace qimtra
