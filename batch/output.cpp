// output.cpp: write_csv, write_json and write_summary.
#include "batch/output.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "common/units.h"

namespace batch {

namespace {

const char* const pairname[] = {"", "TP", "TV", "TS", "PV", "PH", "PS", "VU", "VH", "VS"};

std::string csv_field(const std::string& s)
{
    if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
    std::string q = "\"";
    for (char c : s) {
        if (c == '"') q += '"';
        q += c;
    }
    return q + "\"";
}

}  // namespace

namespace {

// The characters that make a field of the CSV quoted: a table by the byte.
struct Special {
    bool q[256] = {};
    constexpr Special()
    {
        for (unsigned char c : {',', '"', '\r', '\n'}) q[c] = true;
    }
};
constexpr Special special;

// A field of the CSV added to ROW, quoted where it must be.
void put_field(std::string& row, const std::string& s)
{
    // (A loop over the characters, a look-up each: find_first_of searches the set
    // for each one.)
    bool quoted = false;
    for (char c : s) quoted |= special.q[(unsigned char)c];
    if (!quoted)
        row += s;
    else
        row += csv_field(s);
}

// A comma and a number of the CSV with 10 significant digits at p (only the comma
// when x is not finite); returns the end.
char* put_num(char* p, double x)
{
    *p++ = ',';
    return std::isfinite(x) ? put_sci10(p, x) : p;
}

// One row of the CSV, with its line end, added to ROW: the fields of fixed form
// assembled in a buffer and added at once, before and after the texts.
void csv_row(std::string& row, const CaseIn& c, const Result& e, int ns)
{
    char b[32 * (14 + engine::MAXS)];
    char* p = std::to_chars(b, b + 16, c.index).ptr;
    *p++ = ',';
    const char* const pn = pairname[c.modei];
    const size_t lp = std::strlen(pn);
    std::memcpy(p, pn, lp);
    p += lp;
    if (e.ok) {
        std::memcpy(p, ",ok,", 4);
        p += 4;
    } else {
        std::memcpy(p, ",failed,", 8);
        p += 8;
    }
    row.append(b, p);
    put_field(row, e.method);
    row += ',';
    put_field(row, e.message);
    if (!e.ok) {
        row.append(13 + ns, ',');
        row += '\n';
        return;
    }
    p = b;
    for (double x : {e.T, e.P, e.P / common::ATM, e.V, e.U, e.H, e.S, e.WM}) p = put_num(p, x);
    if (e.haves) {
        for (double x : {e.cpeq, e.cpfr, e.geq, e.gfr, e.c}) p = put_num(p, x);
    } else {
        std::memcpy(p, ",,,,,", 5);
        p += 5;
    }
    for (int j = 1; j <= ns; ++j) p = put_num(p, e.XMIX[j]);
    *p++ = '\n';
    row.append(b, p);
}

// The powers of ten 1e-300 .. 1e300 as doubles, made when compiled: each the
// product of a power 1e(16 i) (its literal, correctly rounded) and an exact one
// 1e0 .. 1e15, so within 2.3e-16 of its value.
struct Pow10 {
    static constexpr int LO = -300, HI = 300;
    double p[HI - LO + 1] = {};
    constexpr Pow10()
    {
        constexpr double big[] = {1e-304, 1e-288, 1e-272, 1e-256, 1e-240, 1e-224, 1e-208, 1e-192, 1e-176, 1e-160, 1e-144, 1e-128, 1e-112, 1e-96, 1e-80, 1e-64, 1e-48, 1e-32, 1e-16, 1e0, 1e16, 1e32, 1e48, 1e64, 1e80, 1e96, 1e112, 1e128, 1e144, 1e160, 1e176, 1e192, 1e208, 1e224, 1e240, 1e256, 1e272, 1e288};
        double small[16] = {1.0};
        for (int j = 1; j < 16; ++j) small[j] = small[j - 1] * 10.0;
        for (int k = LO; k <= HI; ++k) {
            const int i = (k + 304) / 16, j = (k + 304) % 16;
            p[k - LO] = big[i] * small[j];
        }
    }
    constexpr double operator()(int k) const { return p[k - LO]; }
};
constexpr Pow10 pow10;

// The exponents of put_sci10, "e-300" .. "e+300": the text, then its length (4 or 5) in
// the last byte.
struct ExpText {
    static constexpr int LO = -300, HI = 300;
    char t[HI - LO + 1][8] = {};
    constexpr ExpText()
    {
        for (int k = LO; k <= HI; ++k) {
            char* o = t[k - LO];
            int n = 0, a = k < 0 ? -k : k;
            o[n++] = 'e';
            o[n++] = k < 0 ? '-' : '+';
            if (a >= 100) o[n++] = (char)('0' + a / 100);
            o[n++] = (char)('0' + a / 10 % 10);
            o[n++] = (char)('0' + a % 10);
            o[7] = (char)n;
        }
    }
};
constexpr ExpText exptext;

const char pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// put_sci10's text of x = d 10^(e10 - 9), d of 10 digits or 10^10 (a carry).
inline char* put_digits(char* b, double x, uint64_t d, int e10)
{
    if (d >= 10000000000u) {
        d /= 10;
        ++e10;
    }
    char* o = b;
    if (x < 0) *o++ = '-';
    // The ten digits, d.ddddddddd, straight into place: the first two (a pair, the
    // point between them), then the other eight at once, in the bytes of one 64-bit
    // word: its two 32-bit halves take the two groups of four digits, their 16-bit
    // quarters the pairs, their bytes the digits (the quotients by 100 and by 10 as
    // products and shifts, exact for numbers below 10^4 and 10^2; the first digit
    // in the lowest byte, the first written).
    const uint32_t d0 = (uint32_t)(d / 100000000), r8 = (uint32_t)(d % 100000000);
    o[0] = pairs[2 * d0];
    o[1] = '.';
    o[2] = pairs[2 * d0 + 1];
    uint64_t v = (uint64_t)(r8 / 10000) | (uint64_t)(r8 % 10000) << 32;
    const uint64_t q2 = ((v * 10486) >> 20) & 0x0000007F0000007FULL;
    v = (v - q2 * 100) << 16 | q2;
    const uint64_t q1 = ((v * 103) >> 10) & 0x000F000F000F000FULL;
    v = ((v - q1 * 10) << 8 | q1) + 0x3030303030303030ULL;
    std::memcpy(o + 3, &v, 8);
    // The exponent: its text in eight bytes (within the 32 of b), then its length.
    const char* const et = exptext.t[e10 - ExpText::LO];
    std::memcpy(o + 11, et, 8);
    return o + 11 + et[7];
}

// put_sci10 for x near a half, |x| = a (of the bits, exponent e2): d, or d + 1
// when a 10^(9-e10) exceeds d + 1/2; the library's conversion when it is a half
// exactly or the power of ten is beyond the exact comparison.  (Out of line, as a
// tail call: the common path keeps its registers.)
[[gnu::noinline]] char* put_near_half(char* b, double x, uint64_t bits, int e2, int e10, uint64_t d)
{
    // a = m 2^e (m of 53 bits), and with k = 9 - e10: a 10^k against (2d + 1) / 2 is
    // m 5^k 2^(e+k+1) against 2d + 1 (k >= 0) or m 2^(e+k+1) against (2d + 1) 5^-k
    // (k < 0).  Both sides are near 2y 5^max(-k,0) < 2^98, or m 5^k < 2^116: the
    // side with the smaller power of two is shifted to the other's, within 128 bits.
    const int k = 9 - e10;
    if (k < -27 || k > 27) return std::to_chars(b, b + 32, x, std::chars_format::scientific, 9).ptr;
    static constexpr uint64_t pow5[28] = {
        1ull, 5ull, 25ull, 125ull, 625ull, 3125ull, 15625ull, 78125ull, 390625ull, 1953125ull,
        9765625ull, 48828125ull, 244140625ull, 1220703125ull, 6103515625ull, 30517578125ull,
        152587890625ull, 762939453125ull, 3814697265625ull, 19073486328125ull, 95367431640625ull,
        476837158203125ull, 2384185791015625ull, 11920928955078125ull, 59604644775390625ull,
        298023223876953125ull, 1490116119384765625ull, 7450580596923828125ull};
    const uint64_t m = (bits & ((1ull << 52) - 1)) | (1ull << 52);
    const int sh = e2 - 52 + k + 1;
    unsigned __int128 l = (unsigned __int128)m * pow5[k > 0 ? k : 0];
    unsigned __int128 r = (unsigned __int128)(2 * d + 1) * pow5[k < 0 ? -k : 0];
    if (sh >= 0)
        l <<= sh;
    else
        r <<= -sh;
    if (l == r) return std::to_chars(b, b + 32, x, std::chars_format::scientific, 9).ptr;
    return put_digits(b, x, d + (l > r), e10);
}

}  // namespace

char* put_sci10(char* b, double x)
{
    // x = d * 10^(E - 9) with d the integer 10^9 <= d < 10^10 nearest to
    // y = x * 10^(9 - E).  y is computed in double: the power of ten within 2.3e-16
    // of its value and the product rounded once, so |y - x 10^(9-E)| <= 3.5e-16 y
    // < 3.5e-6.  Where the fraction of y lies within 1e-5 of a half, the rounding of
    // the exact value is not settled by y (one number in 10^5 of no pattern, but many
    // of a sweep's round values: a pressure of 11 digits ending in 5): there x 10^(9-E)
    // is compared with d + 1/2 exactly, in 128-bit integers, for |9 - E| <= 27.  The
    // other such numbers, exact halves, zero, and magnitudes outside 1e-290 .. 1e290
    // are left to the library's exact conversion.
    const double a = std::fabs(x);
    if (!(a >= 1e-290 && a <= 1e290))
        return std::to_chars(b, b + 32, x, std::chars_format::scientific, 9).ptr;
    // E is floor(log10 a): e2 log10(2) rounded down, or one more, for a in
    // [2^e2, 2^(e2+1)) (a normal number: e2 from its exponent bits).
    uint64_t bits;
    std::memcpy(&bits, &a, sizeof bits);
    const int e2 = (int)(bits >> 52) - 1023;
    int e10 = (e2 * 78913) >> 18;  // floor(e2 * 0.3010299), at most one too low or high
    e10 += a >= pow10(e10 + 1);
    double y = a * pow10(9 - e10);
    if (y >= 1e10) {
        ++e10;
        y = a * pow10(9 - e10);
    } else if (y < 1e9) {
        --e10;
        y = a * pow10(9 - e10);
    }
    uint64_t d = (uint64_t)(int64_t)y;  // y < 2^53: its whole part, and the fraction exactly
    const double frac = y - (double)(int64_t)d;
    if (std::fabs(frac - 0.5) < 1e-5) return put_near_half(b, x, bits, e2, e10, d);
    return put_digits(b, x, d + (frac > 0.5), e10);
}

void write_csv_header(std::ostream& o, const System& sy)
{
    o << "case,pair,status,method,message,T_K,P_Pa,P_atm,V_m3_per_kg,U_J_per_kg,H_J_per_kg,S_J_per_kg_K,"
         "M_g_per_mol,cp_eq_J_per_kg_K,cp_frozen_J_per_kg_K,gamma_eq,gamma_frozen,c_m_per_s";
    for (auto& n : sy.xnames) o << ',' << csv_field(n);
    o << '\n';
}

void csv_rows(std::string& rows, const System& sy, const CaseIn* cases, const Result* r, size_t n)
{
    const int ns = sy.base->NS;
    rows.reserve(rows.size() + n * (80 + 17 * (13 + ns)));
    for (size_t i = 0; i < n; ++i) csv_row(rows, cases[i], r[i], ns);
}

void write_csv(std::ostream& o, const System& sy, const std::vector<CaseIn>& cases, const std::vector<Result>& r,
               int jobs)
{
    write_csv_header(o, sy);
    // The rows are formatted in blocks on the sweep's threads (the numbers' text is
    // most of the time of a long sweep's output), then written in case order.
    const int ns = sy.base->NS;
    const size_t block = 4096, nblock = (r.size() + block - 1) / block;
    std::vector<std::string> text(nblock);
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t b; (b = next++) < nblock;) {
            std::string& t = text[b];
            t.reserve(block * (80 + 17 * (13 + ns)));
            for (size_t i = b * block; i < std::min(r.size(), (b + 1) * block); ++i) csv_row(t, cases[i], r[i], ns);
        }
    };
    std::vector<std::thread> th;
    for (int j = 1; j < std::min<int>(jobs, (int)nblock); ++j) th.emplace_back(work);
    work();
    for (auto& t : th) t.join();
    for (auto& t : text) o.write(t.data(), (std::streamsize)t.size());
}

void write_json(std::ostream& o, const Problem& pb, const System& sy, const std::vector<CaseIn>& cases,
               const std::vector<Result>& r)
{
    using J = nlohmann::ordered_json;
    const engine::STATE& s = *sy.base;
    auto numj = [](double x) { return std::isfinite(x) ? J(x) : J(nullptr); };
    J p;
    p["file"] = pb.file;
    p["species"] = pb.specieskey;
    p["phases"] = pb.phases;
    if (!pb.reacts.empty()) {
        J re = J::object();
        for (auto& x : pb.reacts) {
            J e;
            e["mols"] = x.MOLS;
            if (x.hast) e["T"] = x.T;
            if (x.hash) e["h"] = x.hmol;
            re[x.name] = e;
        }
        p["reactants"] = re;
        if (sy.haveh) p["H_reactants_J_per_kg"] = sy.hreac;
        if (sy.haveu) p["U_reactants_J_per_kg"] = sy.ureac;
    } else {
        J at = J::object();
        for (auto& [key, val] : pb.atoms) at[key] = val;
        p["atoms"] = at;
    }
    p["units"] = {{"P", pb.punit}};
    p["warm"] = pb.warm;
    J cs = J::array();
    for (auto& c : pb.cases) {
        J e;
        e["pair"] = c.pair;
        for (int k = 0; k < 2; ++k) {
            std::string name(1, c.var[k]);
            if (c.fromreact[k]) {
                e[name] = "reactants";
                continue;
            }
            std::vector<double> v = c.vals[k];
            if (c.var[k] == 'P')
                for (double& x : v) x /= pb.pfact;
            e[name] = v;
        }
        if (c.var[0] != 'T') e["T_estimate"] = c.test;
        if (c.var[0] != 'P' && c.var[1] != 'P') e["P_estimate"] = c.pest / pb.pfact;
        e["frozen"] = c.frozen;
        e["sound"] = c.sound;
        e["warm"] = c.warm;
        cs.push_back(e);
    }
    p["case"] = cs;
    J atoms = J::array();
    for (int i = 1; i <= s.NA; ++i) atoms.push_back(s.ANAME(i).trimmed());

    J root;
    root["problem"] = p;
    root["atoms"] = atoms;
    J out = J::array();
    for (size_t i = 0; i < r.size(); ++i) {
        const Result& e = r[i];
        J c;
        c["case"] = cases[i].index;
        c["pair"] = pairname[cases[i].modei];
        c["status"] = e.ok ? "ok" : "failed";
        c["method"] = e.method;
        c["message"] = e.message;
        if (e.ok) {
            c["T_K"] = numj(e.T);
            c["P_Pa"] = numj(e.P);
            c["P_atm"] = numj(e.P / common::ATM);
            c["V_m3_per_kg"] = numj(e.V);
            c["U_J_per_kg"] = numj(e.U);
            c["H_J_per_kg"] = numj(e.H);
            c["S_J_per_kg_K"] = numj(e.S);
            c["M_g_per_mol"] = numj(e.WM);
            c["cp_eq_J_per_kg_K"] = e.haves ? numj(e.cpeq) : J(nullptr);
            c["cp_frozen_J_per_kg_K"] = e.haves ? numj(e.cpfr) : J(nullptr);
            c["gamma_eq"] = e.haves ? numj(e.geq) : J(nullptr);
            c["gamma_frozen"] = e.haves ? numj(e.gfr) : J(nullptr);
            c["c_m_per_s"] = e.haves ? numj(e.c) : J(nullptr);
            c["iterations"] = {{"state", e.NTPIT}, {"element_potential_passes", e.NEQIT}};
            // Element potentials of the independent atoms; none for the dependent
            // atoms, none at all for a frozen composition.
            J ep = J::object();
            for (int a = 1; a <= s.NA; ++a) ep[s.ANAME(a).trimmed()] = nullptr;
            for (int k = 1; k <= e.NB; ++k)
                if (e.LAMDA[k] != engine::HUGE) ep[s.ANAME(e.IB[k]).trimmed()] = numj(e.LAMDA[k]);
            c["element_potentials"] = ep;
            J ph = J::array();
            for (int m = 1; m <= s.NP; ++m) {
                J q;
                q["phase"] = m;
                q["mols"] = numj(e.PMOLS[m]);
                q["M_g_per_mol"] = numj(e.PWM[m]);
                J sp = J::array();
                for (int k = engine::FIRSTJ(s, m); k <= engine::LASTJ(s, m); ++k)
                    sp.push_back({{"name", s.SNAME(k).trimmed()},
                                  {"x_phase", numj(e.X[k])},
                                  {"x_mixture", numj(e.XMIX[k])},
                                  {"mass_fraction", numj(e.YMASS[k])},
                                  {"mols", numj(e.MOLS[k])}});
                q["species"] = sp;
                ph.push_back(q);
            }
            c["phases"] = ph;
        }
        out.push_back(c);
    }
    root["cases"] = out;
    o << root.dump(1) << '\n';
}

void write_summary(std::ostream& o, const System& sy, const std::vector<CaseIn>& cases, const std::vector<Result>& r)
{
    (void)sy;
    char b[400];
    std::snprintf(b, sizeof b, "%6s %-4s %-6s %-14s %10s %11s %14s %12s %9s %8s  %s\n", "case", "pair", "status",
                  "method", "T (K)", "P (atm)", "H (J/kg)", "S (J/kg K)", "M", "c (m/s)", "message");
    o << b;
    for (size_t i = 0; i < r.size(); ++i) {
        const Result& e = r[i];
        if (!e.ok) {
            std::snprintf(b, sizeof b, "%6d %-4s %-6s %-14s %10s %11s %14s %12s %9s %8s  %s\n", cases[i].index,
                          pairname[cases[i].modei], "failed", "", "", "", "", "", "", "", e.message.c_str());
        } else {
            char c[20] = "";
            if (e.haves) std::snprintf(c, sizeof c, "%8.1f", e.c);
            std::snprintf(b, sizeof b, "%6d %-4s %-6s %-14s %10.2f %11.4e %14.6e %12.6e %9.4f %8s  %s\n",
                          cases[i].index, pairname[cases[i].modei], "ok", e.method.c_str(), e.T, e.P / common::ATM,
                          e.H, e.S, e.WM, c, e.message.c_str());
        }
        o << b;
    }
}

}  // namespace batch
