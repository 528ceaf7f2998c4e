// setup.cpp: BUILD, the chemical system of a problem, and EXTRAP, the warnings of a
// result.
#include "batch/setup.h"

#include <cmath>
#include <cstdio>
#include <fstream>

#include "common/channel.h"
#include "common/format.h"
#include "common/units.h"
#include "solver/thermo/spprop.h"
#include "species/spfile.h"

namespace batch {

using engine::MAXA;
using engine::MAXP;
using engine::MAXS;
using engine::SMALL;
using engine::STATE;

namespace {

constexpr int IUSPF = 9;  // the channel of the species file while it is read

// The form of a species file from its first two bytes: the fast-read form starts
// with the signature 0x4B and a block-length byte; a formatted file is text (a
// record of a species "K" starts with "K ").
bool ISFRD(const std::string& PATH)
{
    std::ifstream F(PATH, std::ios::binary);
    const int B0 = F.get(), B1 = F.get();
    return B0 == 0x4B && !(B1 >= 0x20 && B1 < 0x7F);
}

// The loader: species in file order, up to MAXS, their atoms merged into one list.
void LOAD(const PROBLEM& PB, thermo::FILETAB& F, std::vector<std::string>& NOTES)
{
    const std::string& P = PB.SPECIES;
    const bool FRD = ISFRD(P);
    F.SPFNAM.set(PB.SPECIESKEY);
    F.KSPUNF = FRD ? 1 : 0;
    F.FNS = 0;
    F.FNA = 0;
    common::Channels IO;  // closes the file at the end, whatever the way out
    if (common::fopen_host(IO, IUSPF, P, FRD) != 0) throw PROBERR(P + ": the species file cannot be opened");
    for (;;) {
        const int K = F.FNS + 1;
        species::SPREC R;
        const int RC = species::SPREAD(IO, IUSPF, R, false);
        if (RC == common::RDEOF) break;
        if (RC != common::RDOK)
            throw PROBERR(P + ": error reading the species file after " + std::to_string(F.FNS) +
                          " species (a damaged file, or TABs in a formatted file)");
        if (F.FNS == MAXS) {
            NOTES.push_back("only the first " + std::to_string(MAXS) + " species of " + PB.SPECIESKEY + " are used");
            break;
        }
        F.FSNAME(K) = R.SPNAME;
        F.FWMOL(K) = R.SPWMOL;
        F.FHFOR(K) = R.SPHFOR;
        F.FDENS(K) = R.SPDENS;
        F.FILOW(K) = R.SPILOW;
        F.FIHI(K) = R.SPIHI;
        for (int J = 1; J <= species::NGRID; ++J) {
            F.FS0(K, J) = R.SPS0(J);
            F.FDH(K, J) = R.SPDH(J);
        }
        for (int I = 1; I <= MAXA; ++I) F.FNAT(I, K) = 0;
        F.FNS = K;
        for (int SL = 1; SL <= species::NSLOT; ++SL) {
            if (R.SPNAT(SL) == 0) continue;
            int IA = 0;
            for (int I = 1; I <= F.FNA; ++I)
                if (F.FATSYM(I) == R.SPSYM(SL)) { IA = I; break; }
            if (IA == 0) {
                if (F.FNA == MAXA)
                    throw PROBERR(P + ": the species file has more than " + std::to_string(MAXA) + " kinds of atoms");
                F.FNA = F.FNA + 1;
                F.FATSYM(F.FNA) = R.SPSYM(SL);
                IA = F.FNA;
            }
            F.FNAT(IA, K) = R.SPNAT(SL);
        }
    }
}

int FINDF(const thermo::FILETAB& F, const common::NAME8& NAME)
{
    for (int K = 1; K <= F.FNS; ++K)
        if (F.FSNAME(K) == NAME) return K;
    return 0;
}

bool ISELEC(const common::SYM2& S) { return S == common::SYM2("e-"); }

// The species of the phases, as the selection takes them.
void SELECT(const PROBLEM& PB, const thermo::FILETAB& F, STATE& S)
{
    S.NS = 0;
    S.NP = 0;
    for (size_t M = 0; M < PB.PHASES.size(); ++M) {
        if (S.NP == MAXP)
            throw PROBERR(PB.PHWHERE[M][0] + ": too many phases; at most " + std::to_string(MAXP));
        S.NP = S.NP + 1;
        const int JFIRST = S.NS + 1;
        auto ADD = [&](const common::NAME8& NAME, const std::string& AT) {
            for (int J = JFIRST; J <= S.NS; ++J)
                if (S.SNAME(J) == NAME) return;  // already in this phase
            if (S.NS == MAXS) throw PROBERR(AT + ": too many species; at most " + std::to_string(MAXS));
            S.NS = S.NS + 1;
            S.SNAME(S.NS) = NAME;
            S.MPH(S.NS) = S.NP;
        };
        for (size_t L = 0; L < PB.PHASES[M].size(); ++L) {
            const std::string& NM = PB.PHASES[M][L];
            const std::string& AT = PB.PHWHERE[M][L];
            if (NM == "*" || NM == "#") {
                for (int K = 1; K <= F.FNS; ++K)
                    if ((F.FDENS(K) == 0.0f) == (NM == "*")) ADD(F.FSNAME(K), AT);
                continue;
            }
            const common::NAME8 NAME(NM);
            if (FINDF(F, NAME) == 0)
                throw PROBERR(AT + ": expected a species of " + PB.SPECIESKEY + "; '" + NM + "' is not in it");
            ADD(NAME, AT);
        }
        S.NSP(S.NP) = S.NS - JFIRST + 1;
        if (S.NSP(S.NP) == 0)
            throw PROBERR(PB.PHWHERE[M][0] + ": phase " + std::to_string(S.NP) + " holds no species");
    }
    // Kinds: all gas or all condensed, one gas phase at most.
    bool GASPH = false;
    for (int M = 1; M <= S.NP; ++M) {
        const int J1 = engine::FIRSTJ(S, M);
        const bool GAS = F.FDENS(FINDF(F, S.SNAME(J1))) == 0.0f;
        for (int J = J1; J <= engine::LASTJ(S, M); ++J)
            if ((F.FDENS(FINDF(F, S.SNAME(J))) == 0.0f) != GAS)
                throw PROBERR(PB.PHWHERE[M - 1][0] + ": phase " + std::to_string(M) +
                              " mixes gases and condensed species; a phase must be all gas or all condensed");
        if (GAS && GASPH)
            throw PROBERR(PB.PHWHERE[M - 1][0] + ": phase " + std::to_string(M) + " is a second gas phase; only one is allowed");
        GASPH = GASPH || GAS;
    }
    // Atoms: those of the file that a selected species holds, in the file's order.
    for (int J = 1; J <= S.NS; ++J) S.IFILE(J) = FINDF(F, S.SNAME(J));
    S.NA = 0;
    int IUSE[MAXA + 1] = {};
    for (int IF = 1; IF <= F.FNA; ++IF) {
        bool USED = false;
        for (int J = 1; J <= S.NS; ++J)
            if (F.FNAT(IF, S.IFILE(J)) != 0) USED = true;
        if (USED) {
            S.NA = S.NA + 1;
            S.ANAME(S.NA) = F.FATSYM(IF);
            IUSE[S.NA] = IF;
        }
    }
    for (int J = 1; J <= S.NS; ++J) {
        const int K = S.IFILE(J);
        for (int I = 1; I <= MAXA; ++I) S.N(I, J) = 0;
        for (int I = 1; I <= S.NA; ++I) S.N(I, J) = F.FNAT(IUSE[I], K);
        S.DENS(J) = F.FDENS(K);
        S.HFORM(J) = F.FHFOR(K);
        S.WMOL(J) = F.FWMOL(K);
        S.ILOW(J) = F.FILOW(K);
        S.IHIGH(J) = F.FIHI(K);
    }
}

// The populations from the reactants, summed as the reactant dialogue sums them.
void FROMREACT(const PROBLEM& PB, const thermo::FILETAB& F, STATE& S)
{
    common::arr1<bool, MAXA> HAVE{};
    for (int I = 1; I <= S.NA; ++I) S.A(I) = 0.0;
    for (const REACT& R : PB.REACTS) {
        const int KF = FINDF(F, common::NAME8(R.NAME));
        if (KF == 0) throw PROBERR(R.WHERE + ": reactant " + R.NAME + " is not in " + PB.SPECIESKEY);
        for (int IF = 1; IF <= F.FNA; ++IF) {
            if (F.FNAT(IF, KF) == 0) continue;
            int I = 1;
            while (I <= S.NA && S.ANAME(I) != F.FATSYM(IF)) ++I;
            if (I > S.NA)
                throw PROBERR(R.WHERE + ": reactant " + R.NAME + " contains " + F.FATSYM(IF).trimmed() +
                              " atoms, which no species of the phases holds");
            HAVE(I) = true;
        }
    }
    for (int I = 1; I <= S.NA; ++I)
        if (!HAVE(I) && !ISELEC(S.ANAME(I)))
            throw PROBERR(PB.REACTS[0].WHERE + ": the reactants must include " + S.ANAME(I).trimmed() + " atoms");
    for (const REACT& R : PB.REACTS) {
        const int KF = FINDF(F, common::NAME8(R.NAME));
        for (int IF = 1; IF <= F.FNA; ++IF) {
            const int NC = F.FNAT(IF, KF);
            if (NC == 0) continue;
            int I = 1;
            while (S.ANAME(I) != F.FATSYM(IF)) ++I;
            const double TERM = NC * R.MOLS;
            S.A(I) = S.A(I) + TERM;
            if (SMALL * std::fabs(TERM) > std::fabs(S.A(I))) S.A(I) = 0.0;  // cancelled
        }
    }
}

void FROMATOMS(const PROBLEM& PB, STATE& S)
{
    for (int I = 1; I <= S.NA; ++I) {
        bool FOUND = false;
        for (auto& [SYM, X] : PB.ATOMS)
            if (common::SYM2(SYM) == S.ANAME(I)) { S.A(I) = X; FOUND = true; }
        if (!FOUND)
            throw PROBERR(PB.ATOMSWHERE + ": expected the mols of " + S.ANAME(I).trimmed() + " atoms in [atoms]");
    }
    for (auto& [SYM, X] : PB.ATOMS) {
        bool FOUND = false;
        for (int I = 1; I <= S.NA; ++I)
            if (common::SYM2(SYM) == S.ANAME(I)) FOUND = true;
        if (!FOUND) throw PROBERR(PB.ATOMSWHERE + ": atom " + SYM + " of [atoms] is in no species of the phases");
    }
}

// The frozen composition: the reactants' mols on their species of the mixture (the
// first phase that holds each), and the populations they make, as the frozen-mols
// dialogue computes them.
bool FROZEN(const PROBLEM& PB, STATE& S, std::string& WHY)
{
    for (int J = 1; J <= S.NS; ++J) S.MOLS(J) = 0.0;
    for (const REACT& R : PB.REACTS) {
        int JR = 0;
        for (int J = 1; J <= S.NS && JR == 0; ++J)
            if (S.SNAME(J) == common::NAME8(R.NAME)) JR = J;
        if (JR == 0) {
            WHY = R.WHERE + ": reactant " + R.NAME + " is in no phase, so a frozen case cannot hold it";
            return false;
        }
        S.MOLS(JR) = R.MOLS;
    }
    double AMAX = 0.0;
    for (int I = 1; I <= S.NA; ++I) {
        double SUM = 0.0, TMAX = 0.0;
        for (int J = 1; J <= S.NS; ++J) {
            const double TERM = S.N(I, J) * S.MOLS(J);
            SUM = SUM + TERM;
            TMAX = std::fmax(TMAX, std::fabs(TERM));
        }
        if (std::fabs(SUM) < SMALL * TMAX) SUM = 0.0;
        S.A(I) = SUM;
        AMAX = std::fmax(AMAX, SUM);
    }
    if (AMAX == 0.0) {
        WHY = PB.FILE + ": the frozen composition has no positive atom population";
        return false;
    }
    S.KFROZ = 1;
    return true;
}

// H and U of the reactants per kilogram: each reactant's molar enthalpy at its T
// from the tables (at 1 atm), or its given h; U = H - RT per mol of a gas.
void REACTH(const PROBLEM& PB, SYSTEM& SY)
{
    using common::RGAS;  // cal/(mol K)
    const thermo::FILETAB& F = *SY.FT;
    SY.HAVEH = SY.HAVEU = !PB.REACTS.empty();
    double HSUM = 0.0, USUM = 0.0, WT = 0.0;
    auto SCR = std::make_unique<STATE>();
    SCR->FT = SY.FT.get();
    SCR->IO = SY.IO.get();
    for (const REACT& R : PB.REACTS) {
        const int KF = FINDF(F, common::NAME8(R.NAME));
        const bool GAS = F.FDENS(KF) == 0.0f;
        double H = 0.0;  // kcal/mol
        if (R.HASH) {
            H = R.HMOL / common::JKCAL;
        } else if (R.HAST) {
            SCR->NS = 1;
            SCR->IFILE(1) = KF;
            SCR->HFORM(1) = F.FHFOR(KF);
            SCR->DENS(1) = F.FDENS(KF);
            SCR->WMOL(1) = F.FWMOL(KF);
            thermo::SPPROP(*SCR, R.T, common::ATM);
            H = SCR->HSP(1);
        } else {
            SY.HAVEH = SY.HAVEU = false;
        }
        if (GAS && !R.HAST) SY.HAVEU = false;
        HSUM += H * R.MOLS;
        USUM += (H - (GAS ? RGAS * R.T / 1000.0 : 0.0)) * R.MOLS;
        WT += R.MOLS * F.FWMOL(KF);
    }
    if (SY.HAVEH) SY.HREAC = 4184000.0 * HSUM / WT;  // kcal/g -> J/kg, as the property sums
    if (SY.HAVEU) SY.UREAC = 4184000.0 * USUM / WT;
}

}  // namespace

SYSTEM BUILD(PROBLEM& PB)
{
    SYSTEM SY;
    SY.FT = std::make_unique<thermo::FILETAB>();
    SY.BASE = std::make_unique<STATE>();
    LOAD(PB, *SY.FT, SY.NOTES);
    STATE& S = *SY.BASE;
    S.FT = SY.FT.get();
    SY.IO = std::make_unique<common::Channels>();
    S.IO = SY.IO.get();
    S.MONOUT = common::IUCON;
    S.MONLEV = 0;
    SELECT(PB, *SY.FT, S);
    if (!PB.REACTS.empty())
        FROMREACT(PB, *SY.FT, S);
    else
        FROMATOMS(PB, S);
    S.KFROZ = 0;
    S.KSOUND = 0;

    if (!PB.REACTS.empty()) {
        SY.FROZ = std::make_unique<STATE>(S);
        std::string WHY;
        SY.HAVEFROZ = FROZEN(PB, *SY.FROZ, WHY);
        for (const CASEDEF& C : PB.CASES)
            if (C.FROZEN && !SY.HAVEFROZ) throw PROBERR(WHY);
        REACTH(PB, SY);
    }
    // The values "reactants" of H and U.
    for (CASEDEF& C : PB.CASES)
        for (int K = 0; K < 2; ++K) {
            if (!C.FROMREACT[K]) continue;
            const bool H = C.VAR[K] == 'H';
            if (!(H ? SY.HAVEH : SY.HAVEU))
                throw PROBERR(C.WHERE + ": " + std::string(1, C.VAR[K]) +
                              " = \"reactants\" needs the T (or, for H, the h) of every reactant" +
                              (H ? "" : "; U needs the T of every gas reactant"));
            C.VALS[K] = {H ? SY.HREAC : SY.UREAC};
        }

    // The column names; a name met again in a later phase is told by its phase.
    for (int J = 1; J <= S.NS; ++J) {
        std::string N = "x:" + S.SNAME(J).trimmed();
        bool AGAIN = false;
        for (int L = 1; L < J; ++L)
            if (S.SNAME(L) == S.SNAME(J)) AGAIN = true;
        if (AGAIN) N += "@" + std::to_string(S.MPH(J));
        SY.XNAMES.push_back(N);
    }
    return SY;
}

std::string EXTRAP(const STATE& S)
{
    std::string W;
    const int TK = (int)S.T;
    for (int J = 1; J <= S.NS; ++J) {
        if (S.MOLS(J) == 0.0) continue;
        const int LOW = S.ILOW(J) == 1 ? 200 : S.ILOW(J) == 2 ? 298 : 100 * S.ILOW(J);
        const int HIGH = 100 * S.IHIGH(J);
        auto ADD = [&](const char* WAY, int TL) {
            if (!W.empty()) W += "; ";
            W += "WARNING! the thermochemical data for " + S.SNAME(J).trimmed() + " are extrapolated " + WAY +
                 " " + std::to_string(TL) + " K";
        };
        if (TK < LOW) ADD("below", LOW);
        if (HIGH != 0 && HIGH < TK) ADD("above", HIGH);
    }
    return W;
}

}  // namespace batch
