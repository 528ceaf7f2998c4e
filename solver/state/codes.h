// codes.h: the named values of the problem state's codes.  The values are those the
// monitor and the report print (an "IERR = 2", a "KB:" row of 0, 1 and 4), so they
// never change; the names say what each value means where it is set or tested.
#pragma once

namespace engine {

// IERR: the outcome of an engine step.  The routines list what each code means for
// them; the run loop maps 1..4 to its failure messages.
namespace ierr {
constexpr int OK = 0;           // success
constexpr int SINGULAR = 1;     // a singular system, or a breakdown of an iteration
constexpr int NOCONV = 2;       // no convergence within the iteration limit
constexpr int POPULATIONS = 3;  // populations that no distribution meets
constexpr int RARE = 4;         // an important species at populations too rare
}  // namespace ierr

// KB(j): the status of species j in the basis.  The iteration knows 0, 1 and 4;
// the initial estimate uses the others while it builds the basis.
namespace kb {
constexpr int ORDINARY = 0;     // takes part, not a base species
constexpr int BASE = 1;         // base species of an independent atom
constexpr int TARGET = 2;       // has a target mol fraction (the estimate)
constexpr int DROPPED = 3;      // target dropped: its phase came out empty
constexpr int EXCLUDED = 4;     // excluded from the iteration, treated as absent
constexpr int PARTNER = 5;      // partner of a base species of zero population
constexpr int FRESH = 7;        // candidate fresh base
}  // namespace kb

// KFROZ: the composition mode of a run.
namespace kfroz {
constexpr int EQUILIBRIUM = 0;  // the equilibrium composition
constexpr int GIVEN = 1;        // frozen, species mols given in MOLS, not yet converted
constexpr int READY = 2;        // frozen, X and PMOLS set
}  // namespace kfroz

// MODEI: the pair of state variables a run holds fixed.
namespace modei {
constexpr int TP = 1;
constexpr int TV = 2;
constexpr int TS = 3;
constexpr int PV = 4;
constexpr int PH = 5;
constexpr int PS = 6;
constexpr int VU = 7;
constexpr int VH = 8;
constexpr int VS = 9;
constexpr int TABLE = 11;       // a table of (P,T) cases
}  // namespace modei

}  // namespace engine
