// sweep.cpp: a convergence sweep of the equilibrium engine over the sample systems.
//
//   sweep [-d DATADIR] [-n TPCASES] [-m PAIRCASES] [-c CASEFILE] [-f]
//
// For each sample system (hydrogen-oxygen, methane-air at equivalence ratios 0.5-3,
// rich methane-oxygen with graphite, ionised air, water with its liquid, aluminium
// with alumina) the species are loaded from data/ (the formatted and the fast-read
// form of the set, case by case in turn) and the problem state is filled as the
// set-up dialogue fills it: phases and species, atom counts and constant data from
// the file table, the atom populations summed from reactant mols.  Then:
//
//   TP fresh    (T,P) from a fresh initial estimate (SPROP, as a run does);
//   TP restart  (T,P) from the solution at a nearby state (EPROP restarted, as the
//               state iteration does between its evaluations);
//   pairs       TV TS PV PH PS VU VH VS: the pair of a converged (T,P) solution
//               given back to the state iteration, from a near estimate of the free
//               T and P (a few per cent off) and a far one (anywhere in the range).
//
// T is drawn over 200-6000 K, P log-uniformly over 1e-4-1e3 atm, the reactant ratio
// over the system's range; a fixed seed makes every run of the sweep the same.  Every
// case starts from a fresh problem state.  Printed per system and kind of case: the
// cases, those converged, each failure code, results that are not finite numbers
// (counted apart from the converged), and for the converged cases the largest
// atom-population residual |sum_j N(i,j) n_j - A(i)| / sum_k |A(k)|, the largest
// phase-sum residual (|sum of a phase's mol fractions - 1| and |sum of its mols -
// its phase mols| / phase mols), and for the pairs the largest relative distance of
// the T and P found from those of the (T,P) solution the pair came from.
//
// -f lists the failed (T,P) cases as they come.  -c writes every converged fresh (T,P) case (system, reactants, T, P, H, S, V,
// the gas volume, whether a condensed species present is extrapolated beyond its tabulated range,
// and the mol fractions in the whole mixture) for a comparison with another program
// (tools/sweep_cea.py).
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/channel.h"
#include "common/format.h"
#include "solver/engine/engine.h"
#include "solver/state/filetab.h"
#include "species/spfile.h"

namespace {

using engine::STATE;
using thermo::FILETAB;

constexpr double ATM = 101325.0;  // Pa per atm
constexpr int IUSPF = 9;          // channel of the species file while it is read

// ---------------------------------------------------------------------------
// A species file into the file species table, as the loading dialogue fills it:
// the species in file order, their atoms merged into one list in order of first
// appearance.  false when the file cannot be read.
bool LOAD(common::Channels& io, const std::string& PATH, bool UNF, FILETAB& F)
{
    F = FILETAB{};
    F.SPFNAM.set(PATH);
    F.KSPUNF = UNF ? 1 : 0;
    if (common::FOPEN(io, IUSPF, PATH.c_str(), (int)PATH.size(), false, UNF, false) != 0) return false;
    bool OK = true;
    while (F.FNS < engine::MAXS) {
        species::SPREC R;
        const int RC = species::SPREAD(io, IUSPF, R, false);
        if (RC == common::RDEOF) break;
        if (RC != common::RDOK) {
            OK = false;
            break;
        }
        const int K = ++F.FNS;
        thermo::store_record(F, K, R);
        for (int S = 1; S <= species::NSLOT; ++S) {
            if (R.SPNAT(S) == 0) continue;
            int IA = 0;
            for (int I = 1; I <= F.FNA; ++I)
                if (F.FATSYM(I) == R.SPSYM(S)) IA = I;
            if (IA == 0) {
                if (F.FNA == engine::MAXA) {
                    OK = false;
                    break;
                }
                IA = ++F.FNA;
                F.FATSYM(IA) = R.SPSYM(S);
            }
            F.FNAT(IA, K) = R.SPNAT(S);
        }
    }
    common::FCLOSE(io, IUSPF);
    return OK;
}

int FINDF(const FILETAB& F, const std::string& NAME)
{
    for (int K = 1; K <= F.FNS; ++K)
        if (F.FSNAME(K).trimmed() == NAME) return K;
    return 0;
}

// ---------------------------------------------------------------------------
// The systems.
struct SYSTEM {
    const char* NAME;
    const char* SET;                                // data/SET.DAT and data/SET.FRD
    std::vector<std::vector<std::string>> PHASES;  // species of each phase
    double RLO, RHI;                                // range of the reactant ratio
    // The reactants (file names, mols) at ratio R.
    std::vector<std::pair<std::string, double>> (*REACT)(double R);
    const char* RATIO;                              // what R is, for the case file
    bool IONS;
};

// Air: O2 with its N2 and Ar.
constexpr double AIRN2 = 0.78084 / 0.20946, AIRAR = 0.00934 / 0.20946;

std::vector<std::pair<std::string, double>> H2O2(double R) { return {{"H2", R}, {"O2", 1.0}}; }
std::vector<std::pair<std::string, double>> CH4AIR(double PHI)
{
    const double O2 = 2.0 / PHI;
    return {{"CH4", 1.0}, {"O2", O2}, {"N2", O2 * AIRN2}, {"Ar", O2 * AIRAR}};
}
std::vector<std::pair<std::string, double>> CH4O2(double PHI) { return {{"CH4", 1.0}, {"O2", 2.0 / PHI}}; }
std::vector<std::pair<std::string, double>> AIR(double) { return {{"O2", 1.0}, {"N2", AIRN2}, {"Ar", AIRAR}}; }
std::vector<std::pair<std::string, double>> WATER(double R) { return {{"H2O", 1.0}, {"H2", R}}; }
std::vector<std::pair<std::string, double>> ALO2(double R) { return {{"AL", 2.0}, {"O2", R}}; }

const std::vector<SYSTEM>& SYSTEMS()
{
    static const std::vector<SYSTEM> L = {
        {"H2-O2", "HYDOX", {{"H2", "O2", "H2O", "H", "O", "OH", "HO2", "H2O2", "O3"}}, 0.5, 6.0, H2O2,
         "H2/O2", false},
        {"CH4-air", "COMB",
         {{"N2", "O2", "Ar", "CO2", "H2O", "CO", "H2", "OH", "H", "O", "NO", "N", "HO2", "NO2", "N2O",
           "H2O2", "HCO", "CH4", "C2H2"}},
         0.5, 3.0, CH4AIR, "phi", false},
        {"CH4-O2+C(gr)", "COMB",
         {{"O2", "CO2", "H2O", "CO", "H2", "OH", "H", "O", "HO2", "H2O2", "HCO", "CH4", "C2H2"},
          {"C(gr)"}},
         2.0, 5.0, CH4O2, "phi", false},
        {"ionised air", "IONAIR",
         {{"N2", "O2", "Ar", "NO", "N", "O", "NO2", "N2O", "N2+", "O2+", "NO+", "N+", "O+", "Ar+", "e-"}},
         1.0, 1.0, AIR, "-", true},
        {"H2O+H2O(L)", "WATER", {{"H2O", "H2", "O2", "OH", "H", "O"}, {"H2O(L)"}}, 0.0, 0.1, WATER,
         "H2/H2O", false},
        {"AL-O2+alumina", "ALOX",
         {{"O2", "O", "AL", "ALO", "AL2O", "ALO2", "AL2O2"}, {"AL(cr)"}, {"AL(L)"}, {"AL2O3(a)"},
          {"AL2O3(L)"}},
         0.5, 3.0, ALO2, "O2/2AL", false},
    };
    return L;
}

// The problem state of system Y on the loaded table F, with the populations of the
// reactants at ratio R, filled as the species selection and the reactant dialogue
// fill it.  false when a name is missing from the file.
bool SETUP(STATE& S, const FILETAB& F, const SYSTEM& Y, double R)
{
    S = STATE{};
    S.FT = &F;
    S.MONLEV = 0;
    S.NP = 0;
    S.NS = 0;
    for (const auto& PH : Y.PHASES) {
        ++S.NP;
        S.NSP(S.NP) = (int)PH.size();
        for (const std::string& N : PH) {
            const int KF = FINDF(F, N);
            if (KF == 0) return false;
            ++S.NS;
            S.SNAME(S.NS) = F.FSNAME(KF);
            S.MPH(S.NS) = S.NP;
            S.IFILE(S.NS) = KF;
        }
    }
    // The file atoms that a selected species contains, in the file's order.
    common::arr1<int, engine::MAXA> IUSE{};
    S.NA = 0;
    for (int IF = 1; IF <= F.FNA; ++IF) {
        bool USED = false;
        for (int J = 1; J <= S.NS; ++J)
            if (F.FNAT(IF, S.IFILE(J)) != 0) USED = true;
        if (USED) {
            ++S.NA;
            S.ANAME(S.NA) = F.FATSYM(IF);
            IUSE(S.NA) = IF;
        }
    }
    for (int J = 1; J <= S.NS; ++J) {
        const int KF = S.IFILE(J);
        for (int I = 1; I <= S.NA; ++I) S.N(I, J) = F.FNAT(IUSE(I), KF);
        S.DENS(J) = F.FDENS(KF);
        S.HFORM(J) = F.FHFOR(KF);
        S.WMOL(J) = F.FWMOL(KF);
        S.ILOW(J) = F.FILOW(KF);
        S.IHIGH(J) = F.FIHI(KF);
    }
    // Populations from the reactants, term by term, as the reactant dialogue sums them.
    for (int I = 1; I <= S.NA; ++I) S.A(I) = 0.0;
    for (const auto& [NAME, MOL] : Y.REACT(R)) {
        if (MOL == 0.0) continue;
        const int KF = FINDF(F, NAME);
        if (KF == 0) return false;
        for (int IF = 1; IF <= F.FNA; ++IF) {
            const int NC = F.FNAT(IF, KF);
            if (NC == 0) continue;
            int I = 1;
            while (I <= S.NA && S.ANAME(I) != F.FATSYM(IF)) ++I;
            if (I > S.NA) return false;
            const double TERM = NC * MOL;
            S.A(I) = S.A(I) + TERM;
            if (engine::SMALL * std::fabs(TERM) > std::fabs(S.A(I))) S.A(I) = 0.0;
        }
    }
    S.KFROZ = 0;
    S.KSOUND = 0;
    return true;
}

// ---------------------------------------------------------------------------
// A fixed-seed generator whose numbers do not depend on the standard library.
struct RNG {
    uint64_t X;
    explicit RNG(uint64_t SEED) : X(SEED) {}
    uint64_t NEXT()  // splitmix64
    {
        uint64_t Z = (X += 0x9E3779B97F4A7C15ull);
        Z = (Z ^ (Z >> 30)) * 0xBF58476D1CE4E5B9ull;
        Z = (Z ^ (Z >> 27)) * 0x94D049BB133111EBull;
        return Z ^ (Z >> 31);
    }
    double U() { return (double)(NEXT() >> 11) * 0x1.0p-53; }  // [0, 1)
    double RANGE(double LO, double HI) { return LO + (HI - LO) * U(); }
    double LOGR(double LO, double HI) { return LO * std::pow(HI / LO, U()); }
};

double TRAND(RNG& G) { return G.RANGE(200.0, 6000.0); }
double PRAND(RNG& G) { return G.LOGR(1.0E-4, 1.0E3); }  // atm

// ---------------------------------------------------------------------------
// Tallies.
struct TALLY {
    int CASES = 0, CONV = 0, NONFIN = 0;
    std::map<int, int> FAIL;  // failure code -> count
    double ATRES = 0.0, PHRES = 0.0, DTP = 0.0, PAIRRES = 0.0;
    std::string WORST;   // the case of the largest T,P distance
    std::string WORSTR;  // the case of the largest pair residual
};

bool FINITE(const STATE& S)
{
    const double V[] = {S.T, S.P, S.V, S.U, S.H, S.S, S.WM};
    for (double X : V)
        if (!std::isfinite(X)) return false;
    for (int J = 1; J <= S.NS; ++J)
        if (!std::isfinite(S.MOLS(J)) || !std::isfinite(S.X(J)) || !std::isfinite(S.XMIX(J))) return false;
    for (int M = 1; M <= S.NP; ++M)
        if (!std::isfinite(S.PMOLS(M))) return false;
    return true;
}

// The residuals of a converged state.
void RESID(const STATE& S, double& ATRES, double& PHRES)
{
    double ASUM = 0.0;
    for (int I = 1; I <= S.NA; ++I) ASUM += std::fabs(S.A(I));
    ATRES = 0.0;
    for (int I = 1; I <= S.NA; ++I) {
        double SUM = 0.0;
        for (int J = 1; J <= S.NS; ++J) SUM += S.N(I, J) * S.MOLS(J);
        ATRES = std::fmax(ATRES, std::fabs(SUM - S.A(I)) / ASUM);
    }
    PHRES = 0.0;
    for (int M = 1; M <= S.NP; ++M) {
        if (S.PMOLS(M) <= 0.0) continue;
        double XS = 0.0, NSUM = 0.0;
        for (int J = engine::FIRSTJ(S, M); J <= engine::LASTJ(S, M); ++J) {
            XS += S.X(J);
            NSUM += S.MOLS(J);
        }
        PHRES = std::fmax(PHRES, std::fabs(XS - 1.0));
        PHRES = std::fmax(PHRES, std::fabs(NSUM - S.PMOLS(M)) / S.PMOLS(M));
    }
}

// Count the outcome of a case in T; true when converged with finite results.
bool COUNT(TALLY& T, const STATE& S)
{
    ++T.CASES;
    if (S.IERR != 0) {
        // Code 2 of the state iteration's own limit (more than 40 iterations), told
        // apart as 20 from that of the element-potential iteration.
        ++T.FAIL[S.IERR == 2 && S.NTPIT > 40 ? 20 : S.IERR];
        return false;
    }
    if (!FINITE(S)) {
        ++T.NONFIN;
        return false;
    }
    ++T.CONV;
    double A = 0.0, P = 0.0;
    RESID(S, A, P);
    T.ATRES = std::fmax(T.ATRES, A);
    T.PHRES = std::fmax(T.PHRES, P);
    return true;
}

// (T,P) by the state iteration, from a fresh estimate.
void SOLVETP(STATE& S, double T, double PATM)
{
    S.MODEI = 1;
    S.T = T;
    S.P = PATM * ATM;
    engine::SPROP(S, 1);
}

const char* PAIRNAME[10] = {"", "TP", "TV", "TS", "PV", "PH", "PS", "VU", "VH", "VS"};

struct CASEOUT {
    FILE* F = nullptr;
};

// Is a condensed species present at a temperature outside its tabulated range, so
// that its values are extrapolated (the report warns of it)?
bool EXTRAP(const STATE& S)
{
    const int TK = (int)S.T;
    for (int J = 1; J <= S.NS; ++J) {
        if (S.DENS(J) == 0.0 || S.MOLS(J) == 0.0) continue;
        const int LOW = S.ILOW(J) == 1 ? 200 : S.ILOW(J) == 2 ? 298 : 100 * S.ILOW(J);
        if (TK < LOW || (S.IHIGH(J) != 0 && TK > 100 * S.IHIGH(J))) return true;
    }
    return false;
}

void WRITECASE(FILE* OUT, const SYSTEM& Y, double R, const STATE& S)
{
    if (!OUT) return;
    // The volume of the gas alone (a peer may count condensed species as of no volume).
    double VG = S.V;
    for (int J = 1; J <= S.NS; ++J)
        if (S.DENS(J) != 0.0) VG -= 1.0E-3 * S.YMASS(J) / S.DENS(J);
    std::fprintf(OUT, "CASE %s|%.17g|%.17g|%.17g|%.17g|%.17g|%.17g|%d|%.17g\n", Y.NAME, R, S.T, S.P / ATM,
                 S.H, S.S, S.V, EXTRAP(S) ? 1 : 0, VG);
    std::fprintf(OUT, "REACT");
    for (const auto& [N, M] : Y.REACT(R))
        if (M != 0.0) std::fprintf(OUT, " %s %.17g", N.c_str(), M);
    std::fprintf(OUT, "\nX");
    for (int J = 1; J <= S.NS; ++J) std::fprintf(OUT, " %s %.17g", S.SNAME(J).trimmed().c_str(), S.XMIX(J));
    std::fprintf(OUT, "\n");
}

void ROW(const char* SYS, const char* KIND, const TALLY& T, bool PAIRS)
{
    std::string FAILS;
    for (const auto& [C, N] : T.FAIL) FAILS += " " + std::to_string(C) + ":" + std::to_string(N);
    if (FAILS.empty()) FAILS = " -";
    char DTP[16] = "", PR[16] = "";
    if (PAIRS) std::snprintf(DTP, sizeof DTP, "%8.1e", T.DTP);
    if (PAIRS) std::snprintf(PR, sizeof PR, "%8.1e", T.PAIRRES);
    char L[160];
    std::snprintf(L, sizeof L, "%-14s %-10s %6d %6d %-12s %4d %8.1e %8.1e %8s %8s", SYS, KIND, T.CASES,
                  T.CONV, FAILS.c_str() + 1, T.NONFIN, T.ATRES, T.PHRES, PR, DTP);
    std::string ROWS = L;
    ROWS.erase(ROWS.find_last_not_of(' ') + 1);
    std::printf("%s\n", ROWS.c_str());
}

}  // namespace

int main(int ARGC, char** ARGV)
{
    std::string DATA = "data";
    int NTP = 500;   // (T,P) cases per system, each fresh and restarted
    int NPAIR = 6;   // cases per other pair and system, each near and far
    const char* CASEFILE = nullptr;
    bool LISTF = false;  // list the failed (T,P) cases
    for (int K = 1; K < ARGC; ++K) {
        const std::string A = ARGV[K];
        if (A == "-d" && K + 1 < ARGC) DATA = ARGV[++K];
        else if (A == "-n" && K + 1 < ARGC) NTP = std::atoi(ARGV[++K]);
        else if (A == "-m" && K + 1 < ARGC) NPAIR = std::atoi(ARGV[++K]);
        else if (A == "-c" && K + 1 < ARGC) CASEFILE = ARGV[++K];
        else if (A == "-f") LISTF = true;
        else {
            std::fprintf(stderr, "usage: sweep [-d DATADIR] [-n TPCASES] [-m PAIRCASES] [-c CASEFILE] [-f]\n");
            return 2;
        }
    }
    FILE* OUT = nullptr;
    if (CASEFILE && !(OUT = std::fopen(CASEFILE, "w"))) {
        std::perror(CASEFILE);
        return 2;
    }
    // Species file names are names of the current directory.
    if (chdir(DATA.c_str()) != 0) {
        std::perror(DATA.c_str());
        return 2;
    }

    std::printf("Convergence sweep: %d (T,P) cases per system, fresh and restarted; %d cases per\n"
                "other pair and system, near and far; T 200-6000 K, P 1e-4-1e3 atm, seed fixed.\n\n",
                NTP, NPAIR);
    std::printf("%-14s %-10s %6s %6s %-12s %4s %8s %8s %8s %8s\n", "system", "cases", "run", "conv",
                "fail:count", "nan", "atomres", "phaseres", "pairres", "dT,dP");
    int TOTAL = 0, TOTCONV = 0;
    std::vector<std::string> WORST;  // pairs converged far from their (T,P), the pair held
    std::vector<std::string> FALSE;  // pairs converged where the pair does not hold
    RNG G(20261224);
    common::Channels io;
    for (const SYSTEM& Y : SYSTEMS()) {
        FILETAB FORMS[2];
        for (int U = 0; U < 2; ++U) {
            const std::string PATH = std::string(Y.SET) + (U ? ".FRD" : ".DAT");
            if (!LOAD(io, PATH, U == 1, FORMS[U])) {
                std::fprintf(stderr, "sweep: cannot read %s\n", PATH.c_str());
                return 2;
            }
        }
        TALLY FRESH, RESTART, PAIRS[10];
        for (int C = 0; C < NTP; ++C) {
            const FILETAB& F = FORMS[C % 2];
            const double R = G.RANGE(Y.RLO, Y.RHI), T = TRAND(G), PATM = PRAND(G);
            // The nearby state of the restart: within 5 % in T, down to half or up to
            // twice the pressure (the engine restarts there; farther it starts afresh).
            const double TN = std::fmin(6000.0, std::fmax(200.0, T * G.RANGE(0.95, 1.05)));
            const double PN = PATM * G.LOGR(0.5, 2.0);
            STATE S;
            if (!SETUP(S, F, Y, R)) {
                std::fprintf(stderr, "sweep: %s: a species is not in the file\n", Y.NAME);
                return 2;
            }
            SOLVETP(S, T, PATM);
            if (COUNT(FRESH, S)) WRITECASE(OUT, Y, R, S);
            else if (LISTF)
                std::printf("failed: %s TP fresh T=%.6g P=%.6g IERR %d\n", Y.NAME, T, PATM, S.IERR);

            STATE S2;
            SETUP(S2, F, Y, R);
            SOLVETP(S2, TN, PN);
            if (S2.IERR == 0) {  // a restart needs a solution to start from
                double V, U, H, SS;
                S2.MODEI = 1;
                engine::EPROP(S2, 2, T, PATM * ATM, V, U, H, SS, S2.WM);
                if (S2.IERR == 0) S2.T = T, S2.P = PATM * ATM, S2.V = V, S2.U = U, S2.H = H, S2.S = SS;
                if (!COUNT(RESTART, S2) && LISTF)
                    std::printf("failed: %s TP restart T=%.6g P=%.6g (from T=%.6g P=%.6g) IERR %d\n", Y.NAME, T,
                                PATM, TN, PN, S2.IERR);
            }
        }
        int REDRAW = 0;
        for (int MODE = 2; MODE <= 9; ++MODE) {
            for (int C = 0; C < 2 * NPAIR; ++C) {
                const FILETAB& F = FORMS[C % 2];
                const bool NEAR = C % 4 < 2;
                const double R = G.RANGE(Y.RLO, Y.RHI), T0 = TRAND(G), P0 = PRAND(G);
                STATE S;
                SETUP(S, F, Y, R);
                SOLVETP(S, T0, P0);
                if (S.IERR != 0 || !FINITE(S)) {  // no target from this state: draw again
                    if (++REDRAW > 1000) {
                        std::fprintf(stderr, "sweep: %s: no (T,P) solution to take a pair from\n", Y.NAME);
                        return 2;
                    }
                    --C;
                    continue;
                }
                const double V = S.V, U = S.U, H = S.H, SS = S.S;
                const double TE = NEAR ? std::fmin(6000.0, std::fmax(200.0, T0 * G.RANGE(0.9, 1.1))) : TRAND(G);
                const double PE = NEAR ? P0 * G.LOGR(0.8, 1.25) : PRAND(G);
                SETUP(S, F, Y, R);
                S.MODEI = MODE;
                S.T = T0, S.P = P0 * ATM;  // the given variables ...
                S.V = V, S.U = U, S.H = H, S.S = SS;
                switch (MODE) {  // ... and the estimates of the free ones
                case 2: case 3: S.P = PE * ATM; break;
                case 4: case 5: case 6: S.T = TE; break;
                default: S.T = TE; S.P = PE * ATM; break;
                }
                engine::SPROP(S, 1);
                if (COUNT(PAIRS[MODE], S)) {
                    // The pair at the state found, from a fresh (T,P) solution there:
                    // T, P, V and S relative to themselves, U and H to T S.
                    STATE S3;
                    SETUP(S3, F, Y, R);
                    SOLVETP(S3, S.T, S.P / ATM);
                    double PR = HUGE_VAL;
                    if (S3.IERR == 0) {
                        const double ES = std::fabs(S3.T * S3.S);
                        const double DT = std::fabs(S3.T - T0) / T0, DP = std::fabs(S3.P / ATM - P0) / P0;
                        const double DV = std::fabs(S3.V - V) / V, DS = std::fabs(S3.S - SS) / std::fabs(SS);
                        const double DU = std::fabs(S3.U - U) / ES, DH = std::fabs(S3.H - H) / ES;
                        const double D1[10] = {0, 0, DT, DT, DP, DP, DP, DV, DV, DV};
                        const double D2[10] = {0, 0, DV, DS, DV, DH, DS, DU, DH, DS};
                        PR = std::fmax(D1[MODE], D2[MODE]);
                    }
                    if (PR > PAIRS[MODE].PAIRRES) {
                        PAIRS[MODE].PAIRRES = PR;
                        char W[200];
                        std::snprintf(W, sizeof W, "%s %s %s of T=%.6g P=%.6g (estimate T=%.6g P=%.6g): T=%.6g P=%.6g",
                                      Y.NAME, PAIRNAME[MODE], NEAR ? "near" : "far", T0, P0, TE, PE, S.T,
                                      S.P / ATM);
                        PAIRS[MODE].WORSTR = W;
                    }
                    const double D = std::fmax(std::fabs(S.T - T0) / T0, std::fabs(S.P / ATM - P0) / P0);
                    if (D > PAIRS[MODE].DTP) {
                        PAIRS[MODE].DTP = D;
                        char W[200];
                        std::snprintf(W, sizeof W, "%s %s %s of T=%.6g P=%.6g (estimate T=%.6g P=%.6g): T=%.6g P=%.6g",
                                      Y.NAME, PAIRNAME[MODE], NEAR ? "near" : "far", T0, P0, TE, PE, S.T,
                                      S.P / ATM);
                        PAIRS[MODE].WORST = W;
                    }
                }
            }
        }
        for (int MODE = 2; MODE <= 9; ++MODE) {
            if (PAIRS[MODE].PAIRRES > 1.0E-4) FALSE.push_back(PAIRS[MODE].WORSTR);
            else if (PAIRS[MODE].DTP > 1.0E-3) WORST.push_back(PAIRS[MODE].WORST);
        }
        ROW(Y.NAME, "TP fresh", FRESH, false);
        ROW("", "TP restart", RESTART, false);
        TOTAL += FRESH.CASES + RESTART.CASES;
        TOTCONV += FRESH.CONV + RESTART.CONV;
        for (int MODE = 2; MODE <= 9; ++MODE) {
            ROW("", PAIRNAME[MODE], PAIRS[MODE], true);
            TOTAL += PAIRS[MODE].CASES;
            TOTCONV += PAIRS[MODE].CONV;
        }
    }
    std::printf("\n%d cases, %d converged.  Failure codes: 1 singularity or breakdown, 2 no\n"
                "convergence (20: of the state iteration, 40 iterations), 3 impossible\n"
                "populations, 4 species too rare; nan: a result that is\n"
                "not a finite number.  atomres: largest |sum_j N(i,j) n_j - A(i)| / sum |A|;\n"
                "phaseres: largest |sum x - 1| or |sum n - phase mols| / phase mols of a phase\n"
                "present; pairres: largest relative difference of the pair given and the pair\n"
                "at the state found (U and H relative to T S); dT,dP: largest relative distance\n"
                "of the T or P found from those the pair was taken from.\n",
                TOTAL, TOTCONV);
    if (!FALSE.empty()) {
        std::printf("\nReported converged where the pair found differs from the pair given by more\n"
                    "than 1e-4 (the largest of each pair and system):\n");
        for (const std::string& W : FALSE) std::printf("  %s\n", W.c_str());
    }
    if (!WORST.empty()) {
        std::printf("\nThe pair holds, but at a T or P more than 0.1 %% from the state it came from:\n");
        for (const std::string& W : WORST) std::printf("  %s\n", W.c_str());
    }
    if (OUT && std::fclose(OUT) != 0) {
        std::perror(CASEFILE);
        return 2;
    }
    return 0;
}
