// sk.h: helpers of the SPECKIT tests (header only).
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/harness.h"

namespace sktest {

namespace fs = std::filesystem;

const std::string FIX = "tests/manager/fixtures/";

// The lines of a text (a final line end ends the last line, it starts no new one).
inline std::vector<std::string> LINES(const std::string& TEXT)
{
    std::vector<std::string> V;
    std::istringstream S(TEXT);
    std::string L;
    while (std::getline(S, L)) V.push_back(L);
    return V;
}

// The records of a formatted species file: its 13-line blocks, CR LF kept.
inline std::vector<std::string> RECORDS(const std::string& TEXT)
{
    std::vector<std::string> R;
    size_t P = 0;
    while (P < TEXT.size()) {
        size_t Q = P;
        for (int K = 0; K < 13 && Q != std::string::npos; ++K) {
            Q = TEXT.find('\n', Q);
            if (Q != std::string::npos) ++Q;
        }
        if (Q == std::string::npos) Q = TEXT.size();
        R.push_back(TEXT.substr(P, Q - P));
        P = Q;
    }
    return R;
}

// A formatted file of N species: the record of TEMPLATE (13 lines) renamed
// PREFIX01, PREFIX02, ...
inline std::string MANY(const std::string& TEMPLATE, const std::string& PREFIX, int N)
{
    std::string OUT;
    for (int K = 1; K <= N; ++K) {
        std::string R = TEMPLATE;
        std::string NAME = PREFIX + (K < 10 ? "0" : "") + std::to_string(K);
        NAME.resize(8, ' ');
        R.replace(0, 8, NAME);
        OUT += R;
    }
    return OUT;
}

}  // namespace sktest
