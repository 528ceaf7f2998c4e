// batch.h: running the batch program in the tests, and reading what the dialogue
// prints, so that the two can be compared to the printed digits.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/harness.h"

namespace bt {

namespace fs = std::filesystem;

struct RunResult {
    int status = -1;
    std::string out, err;
};

// Run a command line in DIR (a time limit, so that a hang fails the test).
inline RunResult shell(const fs::path& dir, const std::string& cmd)
{
    RunResult r;
    const fs::path o = dir / ".stdout", e = dir / ".stderr";
    const std::string full = "cd '" + dir.string() + "' && timeout 120 " + cmd + " >'" + o.string() + "' 2>'" +
                             e.string() + "' </dev/null";
    const int st = std::system(full.c_str());
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.out = harness::READFILE(o);
    r.err = harness::READFILE(e);
    fs::remove(o);
    fs::remove(e);
    return r;
}

inline RunResult eqbatch(const fs::path& dir, const std::string& args)
{
    return shell(dir, harness::PROGPATH("eqbatch") + " " + args);
}

// What the dialogue printed for its last completed run.
struct DialogueRun {
    double WM = 0, T = 0;
    std::string P, V, U, H, S;    // the printed fields, as printed
    std::string wms, ts;
    std::vector<std::pair<std::string, std::string>> XMIX;  // species, "in mixture" field
    int NTPIT = -1, NEQIT = -1;
    std::string csound;
};

inline DialogueRun parse_run(const std::string& out)
{
    DialogueRun d;
    const size_t c = out.rfind(" Composition at T =");
    if (c == std::string::npos) return d;
    std::istringstream in(out.substr(c));
    std::string l;
    std::smatch m;
    const std::regex sp(R"(^  (\S+)\s+(\S+)\s+(\S+)\s+(\S+)\s+(\S+)\s*$)");
    const std::regex mm(R"(molal mass =\s+(\S+) kg/kmol)");
    const std::regex tl(R"(T =\s*(\S+) K\s+P =\s*(\S+) Pa\s+V =\s*(\S+) m)");
    const std::regex ul(R"(U =\s*(\S+) J/kg\s+H =\s*(\S+) J/kg\s+S =\s*(\S+) J/kg-K)");
    const std::regex it(R"(Made\s+(\d+) \(T,P\) iterations;\s+(\d+) equilibrium)");
    const std::regex cs(R"(Sound speed \(isentropic\) =\s*(\S+) m/s)");
    bool mix = false;
    while (std::getline(in, l)) {
        if (l.find("Mixture properties") != std::string::npos) {
            mix = true;
            if (std::regex_search(l, m, mm)) d.wms = m[1];
        }
        if (!mix && std::regex_match(l, m, sp) && l.find("species") == std::string::npos)
            d.XMIX.push_back({m[1], m[3]});
        if (std::regex_search(l, m, tl)) { d.ts = m[1]; d.P = m[2]; d.V = m[3]; }
        if (std::regex_search(l, m, ul)) { d.U = m[1]; d.H = m[2]; d.S = m[3]; }
        if (std::regex_search(l, m, it)) { d.NTPIT = std::stoi(m[1]); d.NEQIT = std::stoi(m[2]); }
        if (std::regex_search(l, m, cs)) d.csound = m[1];
    }
    return d;
}

// A value printed as the dialogue prints it: 1PE (d decimals), 0PE (0.ddddd), F.
inline std::string pe(double x, int d)
{
    char b[40];
    std::snprintf(b, sizeof b, "%.*E", d, x);
    return b;
}
inline std::string f(double x, int d)
{
    char b[40];
    std::snprintf(b, sizeof b, "%.*f", d, x);
    return b;
}
inline std::string zpe(double x, int d)
{
    if (x == 0.0) return "0." + std::string(d, '0') + "E+00";
    char b[40];
    std::snprintf(b, sizeof b, "%.*E", d - 1, std::fabs(x));
    std::string s(b);
    const size_t e = s.find('E');
    std::string dig = s.substr(0, 1) + s.substr(2, e - 2);
    const int ex = std::stoi(s.substr(e + 1)) + 1;
    char o[40];
    std::snprintf(o, sizeof o, "%s0.%sE%c%02d", x < 0 ? "-" : "", dig.c_str(), ex < 0 ? '-' : '+', std::abs(ex));
    return o;
}

// A CSV file as rows of fields (quoted fields with doubled quotes).
inline std::vector<std::vector<std::string>> read_csv(const std::string& text)
{
    std::vector<std::vector<std::string>> rows(1);
    std::string field;
    bool q = false, any = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        any = true;
        if (q) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') { field += '"'; ++i; }
            else if (c == '"') q = false;
            else field += c;
        } else if (c == '"') q = true;
        else if (c == ',') { rows.back().push_back(field); field.clear(); }
        else if (c == '\n') { rows.back().push_back(field); field.clear(); rows.emplace_back(); any = false; }
        else field += c;
    }
    if (any) rows.back().push_back(field);
    else rows.pop_back();
    return rows;
}

}  // namespace bt
