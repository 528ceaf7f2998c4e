// text.h: fixed-length character fields, blank-padded, as the records and the
// dialogue hold them (a species name of 8, an atom symbol of 2, a file name of 32).
#pragma once
#include <cstring>
#include <string>
#include <string_view>

namespace common {

template <int N>
struct text {
    char C[N];
    text() { std::memset(C, ' ', N); }
    text(std::string_view S) { set(S); }
    // Copy S, cut to N characters or padded with blanks.
    void set(std::string_view S)
    {
        int L = (int)S.size() < N ? (int)S.size() : N;
        std::memcpy(C, S.data(), L);
        std::memset(C + L, ' ', N - L);
    }
    void blank() { std::memset(C, ' ', N); }
    std::string_view sv() const { return std::string_view(C, N); }
    // The value without its trailing blanks (for host file names and messages).
    std::string trimmed() const
    {
        int L = N;
        while (L > 0 && C[L - 1] == ' ') --L;
        return std::string(C, L);
    }
    bool isblank() const
    {
        for (int I = 0; I < N; ++I) if (C[I] != ' ') return false;
        return true;
    }
    char& operator[](int I) { return C[I]; }  // zero-based, as a C string
    char operator[](int I) const { return C[I]; }
    friend bool operator==(const text& X, const text& Y) { return std::memcmp(X.C, Y.C, N) == 0; }
    friend bool operator!=(const text& X, const text& Y) { return !(X == Y); }
    static constexpr int size() { return N; }
};

using NAME8 = text<8>;   // species name, reference
using SYM2 = text<2>;    // atom symbol
using FNAME32 = text<32>;  // file name as typed

}  // namespace common
