// output.cpp: WRITECSV, WRITEJSON and WRITESUMMARY.
#include "batch/output.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "common/units.h"

namespace batch {

namespace {

const char* const PAIRNAME[] = {"", "TP", "TV", "TS", "PV", "PH", "PS", "VU", "VH", "VS"};

std::string NUM(double X)
{
    if (!std::isfinite(X)) return "";
    char B[40];
    const auto R = std::to_chars(B, B + sizeof B, X, std::chars_format::scientific, 9);
    return std::string(B, R.ptr);
}

std::string CSVFIELD(const std::string& S)
{
    if (S.find_first_of(",\"\r\n") == std::string::npos) return S;
    std::string Q = "\"";
    for (char C : S) {
        if (C == '"') Q += '"';
        Q += C;
    }
    return Q + "\"";
}

}  // namespace

void WRITECSV(std::ostream& O, const SYSTEM& SY, const std::vector<CASEIN>& CASES, const std::vector<RESULT>& R)
{
    O << "case,pair,status,method,message,T_K,P_Pa,P_atm,V_m3_per_kg,U_J_per_kg,H_J_per_kg,S_J_per_kg_K,"
         "M_g_per_mol,cp_eq_J_per_kg_K,cp_frozen_J_per_kg_K,gamma_eq,gamma_frozen,c_m_per_s";
    for (auto& N : SY.XNAMES) O << ',' << CSVFIELD(N);
    O << '\n';
    const int NS = SY.BASE->NS;
    for (size_t I = 0; I < R.size(); ++I) {
        const RESULT& E = R[I];
        O << CASES[I].INDEX << ',' << PAIRNAME[CASES[I].MODEI] << ',' << (E.OK ? "ok" : "failed") << ','
          << CSVFIELD(E.METHOD) << ',' << CSVFIELD(E.MESSAGE);
        if (!E.OK) {
            for (int K = 0; K < 13 + NS; ++K) O << ',';
            O << '\n';
            continue;
        }
        for (double X : {E.T, E.P, E.P / common::ATM, E.V, E.U, E.H, E.S, E.WM}) O << ',' << NUM(X);
        for (double X : {E.CPEQ, E.CPFR, E.GEQ, E.GFR, E.C}) O << ',' << (E.HAVES ? NUM(X) : "");
        for (int J = 1; J <= NS; ++J) O << ',' << NUM(E.XMIX[J]);
        O << '\n';
    }
}

void WRITEJSON(std::ostream& O, const PROBLEM& PB, const SYSTEM& SY, const std::vector<CASEIN>& CASES,
               const std::vector<RESULT>& R)
{
    using J = nlohmann::ordered_json;
    const engine::STATE& S = *SY.BASE;
    auto NUMJ = [](double X) { return std::isfinite(X) ? J(X) : J(nullptr); };
    J P;
    P["file"] = PB.FILE;
    P["species"] = PB.SPECIESKEY;
    P["phases"] = PB.PHASES;
    if (!PB.REACTS.empty()) {
        J RE = J::object();
        for (auto& X : PB.REACTS) {
            J E;
            E["mols"] = X.MOLS;
            if (X.HAST) E["T"] = X.T;
            if (X.HASH) E["h"] = X.HMOL;
            RE[X.NAME] = E;
        }
        P["reactants"] = RE;
        if (SY.HAVEH) P["H_reactants_J_per_kg"] = SY.HREAC;
        if (SY.HAVEU) P["U_reactants_J_per_kg"] = SY.UREAC;
    } else {
        J AT = J::object();
        for (auto& [K, V] : PB.ATOMS) AT[K] = V;
        P["atoms"] = AT;
    }
    P["units"] = {{"P", PB.PUNIT}};
    P["warm"] = PB.WARM;
    J CS = J::array();
    for (auto& C : PB.CASES) {
        J E;
        E["pair"] = C.PAIR;
        for (int K = 0; K < 2; ++K) {
            std::string NAME(1, C.VAR[K]);
            if (C.FROMREACT[K]) {
                E[NAME] = "reactants";
                continue;
            }
            std::vector<double> V = C.VALS[K];
            if (C.VAR[K] == 'P')
                for (double& X : V) X /= PB.PFACT;
            E[NAME] = V;
        }
        if (C.VAR[0] != 'T') E["T_estimate"] = C.TEST;
        if (C.VAR[0] != 'P' && C.VAR[1] != 'P') E["P_estimate"] = C.PEST / PB.PFACT;
        E["frozen"] = C.FROZEN;
        E["sound"] = C.SOUND;
        E["warm"] = C.WARM;
        CS.push_back(E);
    }
    P["case"] = CS;
    J ATOMS = J::array();
    for (int I = 1; I <= S.NA; ++I) ATOMS.push_back(S.ANAME(I).trimmed());

    J ROOT;
    ROOT["problem"] = P;
    ROOT["atoms"] = ATOMS;
    J OUT = J::array();
    for (size_t I = 0; I < R.size(); ++I) {
        const RESULT& E = R[I];
        J C;
        C["case"] = CASES[I].INDEX;
        C["pair"] = PAIRNAME[CASES[I].MODEI];
        C["status"] = E.OK ? "ok" : "failed";
        C["method"] = E.METHOD;
        C["message"] = E.MESSAGE;
        if (E.OK) {
            C["T_K"] = NUMJ(E.T);
            C["P_Pa"] = NUMJ(E.P);
            C["P_atm"] = NUMJ(E.P / common::ATM);
            C["V_m3_per_kg"] = NUMJ(E.V);
            C["U_J_per_kg"] = NUMJ(E.U);
            C["H_J_per_kg"] = NUMJ(E.H);
            C["S_J_per_kg_K"] = NUMJ(E.S);
            C["M_g_per_mol"] = NUMJ(E.WM);
            C["cp_eq_J_per_kg_K"] = E.HAVES ? NUMJ(E.CPEQ) : J(nullptr);
            C["cp_frozen_J_per_kg_K"] = E.HAVES ? NUMJ(E.CPFR) : J(nullptr);
            C["gamma_eq"] = E.HAVES ? NUMJ(E.GEQ) : J(nullptr);
            C["gamma_frozen"] = E.HAVES ? NUMJ(E.GFR) : J(nullptr);
            C["c_m_per_s"] = E.HAVES ? NUMJ(E.C) : J(nullptr);
            C["iterations"] = {{"state", E.NTPIT}, {"element_potential_passes", E.NEQIT}};
            // Element potentials of the independent atoms; none for the dependent
            // atoms, none at all for a frozen composition.
            J EP = J::object();
            for (int A = 1; A <= S.NA; ++A) EP[S.ANAME(A).trimmed()] = nullptr;
            for (int K = 1; K <= E.NB; ++K)
                if (E.LAMDA[K] != engine::HUGE) EP[S.ANAME(E.IB[K]).trimmed()] = NUMJ(E.LAMDA[K]);
            C["element_potentials"] = EP;
            J PH = J::array();
            for (int M = 1; M <= S.NP; ++M) {
                J Q;
                Q["phase"] = M;
                Q["mols"] = NUMJ(E.PMOLS[M]);
                Q["M_g_per_mol"] = NUMJ(E.PWM[M]);
                J SP = J::array();
                for (int K = engine::FIRSTJ(S, M); K <= engine::LASTJ(S, M); ++K)
                    SP.push_back({{"name", S.SNAME(K).trimmed()},
                                  {"x_phase", NUMJ(E.X[K])},
                                  {"x_mixture", NUMJ(E.XMIX[K])},
                                  {"mass_fraction", NUMJ(E.YMASS[K])},
                                  {"mols", NUMJ(E.MOLS[K])}});
                Q["species"] = SP;
                PH.push_back(Q);
            }
            C["phases"] = PH;
        }
        OUT.push_back(C);
    }
    ROOT["cases"] = OUT;
    O << ROOT.dump(1) << '\n';
}

void WRITESUMMARY(std::ostream& O, const SYSTEM& SY, const std::vector<CASEIN>& CASES, const std::vector<RESULT>& R)
{
    (void)SY;
    char B[400];
    std::snprintf(B, sizeof B, "%6s %-4s %-6s %-14s %10s %11s %14s %12s %9s %8s  %s\n", "case", "pair", "status",
                  "method", "T (K)", "P (atm)", "H (J/kg)", "S (J/kg K)", "M", "c (m/s)", "message");
    O << B;
    for (size_t I = 0; I < R.size(); ++I) {
        const RESULT& E = R[I];
        if (!E.OK) {
            std::snprintf(B, sizeof B, "%6d %-4s %-6s %-14s %10s %11s %14s %12s %9s %8s  %s\n", CASES[I].INDEX,
                          PAIRNAME[CASES[I].MODEI], "failed", "", "", "", "", "", "", "", E.MESSAGE.c_str());
        } else {
            char C[20] = "";
            if (E.HAVES) std::snprintf(C, sizeof C, "%8.1f", E.C);
            std::snprintf(B, sizeof B, "%6d %-4s %-6s %-14s %10.2f %11.4e %14.6e %12.6e %9.4f %8s  %s\n",
                          CASES[I].INDEX, PAIRNAME[CASES[I].MODEI], "ok", E.METHOD.c_str(), E.T, E.P / common::ATM,
                          E.H, E.S, E.WM, C, E.MESSAGE.c_str());
        }
        O << B;
    }
}

}  // namespace batch
