// format_parse.h: the parser of format specifications, shared by the interpreter
// (format.cpp) and by the check that every format specification written in the code
// makes when the code is compiled (FMTSPEC in format.h).  Everything here is
// constexpr for that reason.
#pragma once

namespace common::fmtparse {

constexpr int MAXIT = 512;    // items of one specification
constexpr int MAXDEP = 16;    // nesting of groups
constexpr int MAXW = 255;     // field widths and decimals
constexpr int MAXR = 9999;    // repeat counts and blanks
constexpr int MAXK = 99;      // scale factors

// An item is set in full when it is added, so that the 512 slots of a
// specification need no clearing before every WRITE (10 KB).
struct FITEM {
    char T;  // '\'' literal, A I F E (data), P scale, X blanks, / $ ( )
    int R;   // repeat count of a data item, a '/' or a group
    int W;   // width (A: 0 = the value's own length); P: k; X: n; literal: first offset
    int D;   // decimals; literal: offset after the last character
    int M;   // '(' and ')': index of the partner
};

struct FPARSED {
    const char* FMT = nullptr;
    FITEM IT[MAXIT];  // items 0..N-1; the rest uninitialised
    int N = 0;
    int REVERT = 1;  // where reversion restarts: the last top-level group, or the start
    constexpr FPARSED() {}
};

constexpr bool ISDIG(char C) { return C >= '0' && C <= '9'; }

// Parse FMT into P.  Returns 0, or the 1-based position of the first fault.
// Blanks outside apostrophes are insignificant, as in Fortran.  A comma may be
// left out between items; a doubled, leading or trailing comma is a fault, as are
// an unknown letter, a missing width or decimal count, a zero width or repeat
// count, an unterminated literal, unbalanced parentheses, anything after the
// closing parenthesis, and a '$' that is not the last item of the format specification.
constexpr int PARSE(const char* F, FPARSED& P)
{
    P.FMT = F;
    P.N = 0;
    if (!F) return 1;
    int POS = 0;
    auto SKIP = [&] { while (F[POS] == ' ') ++POS; };
    auto ADD = [&](char T) -> FITEM* {
        if (P.N >= MAXIT) return nullptr;
        P.IT[P.N] = FITEM{T, 1, 0, 0, 0};
        return &P.IT[P.N++];
    };
    // An unsigned number with insignificant blanks; -1 when none, -2 when too big.
    auto NUMBER = [&](int LIMIT) -> int {
        SKIP();
        if (!ISDIG(F[POS])) return -1;
        long V = 0;
        while (ISDIG(F[POS])) {
            V = V * 10 + (F[POS] - '0');
            if (V > LIMIT) return -2;
            ++POS;
            SKIP();
        }
        return (int)V;
    };

    SKIP();
    if (F[POS] != '(') return POS + 1;
    int STACK[MAXDEP];
    int DEPTH = 0;
    ADD('(');
    STACK[DEPTH++] = 0;
    ++POS;
    // STATE 0: at the start of a group or after a comma (an item must follow, or
    // the ')' of an empty group); 1: after an item.
    int STATE = 0;
    bool OPENED = true;   // STATE 0 reached by '(' rather than ','
    bool DOLLAR = false;  // a '$' was read: only the final ')' may follow
    for (;;) {
        SKIP();
        char C = F[POS];
        int AT = POS + 1;
        if (C == 0) return AT;
        if (DOLLAR && C != ')') return AT;
        if (C == ')') {
            if (STATE == 0 && !OPENED) return AT;
            if (DOLLAR && DEPTH > 1) return AT;
            int O = STACK[--DEPTH];
            FITEM* X = ADD(')');
            if (!X) return AT;
            X->M = O;
            P.IT[O].M = P.N - 1;
            ++POS;
            if (DEPTH == 0) {
                SKIP();
                if (F[POS] != 0) return POS + 1;
                break;
            }
            STATE = 1;
            continue;
        }
        if (C == ',') {
            if (STATE == 0) return AT;
            STATE = 0;
            OPENED = false;
            ++POS;
            continue;
        }
        if (C == '\'') {
            int Q = POS;
            int S = POS + 1;
            int E = S;
            for (;;) {
                if (F[E] == 0) return Q + 1;
                if (F[E] == '\'') {
                    if (F[E + 1] == '\'') { E += 2; continue; }
                    break;
                }
                ++E;
            }
            FITEM* X = ADD('\'');
            if (!X) return AT;
            X->W = S;
            X->D = E;
            POS = E + 1;
            STATE = 1;
            continue;
        }
        if (C == '$') {
            if (!ADD('$')) return AT;
            DOLLAR = true;
            ++POS;
            STATE = 1;
            continue;
        }
        // An optional sign (scale factors only) and count, then a letter.
        bool NEG = false;
        bool SIGNED = false;
        if (C == '+' || C == '-') {
            NEG = (C == '-');
            SIGNED = true;
            ++POS;
        }
        int NUM = NUMBER(MAXR);
        if (NUM == -2) return AT;
        if (SIGNED && NUM < 0) return AT;
        SKIP();
        char L = (F[POS] >= 'a' && F[POS] <= 'z') ? (char)(F[POS] - 'a' + 'A') : F[POS];
        if (SIGNED && L != 'P') return AT;
        if (NUM == 0 && L != 'P') return AT;  // zero repeat count or blank count
        if (L == 'P') {
            if (NUM < 0 || NUM > MAXK) return AT;
            FITEM* X = ADD('P');
            if (!X) return AT;
            X->W = NEG ? -NUM : NUM;
            ++POS;
            STATE = 1;
            continue;
        }
        if (L == 'X') {
            if (NUM < 0) return AT;
            FITEM* X = ADD('X');
            if (!X) return AT;
            X->W = NUM;
            ++POS;
            STATE = 1;
            continue;
        }
        if (L == '(') {
            if (DEPTH >= MAXDEP) return AT;
            FITEM* X = ADD('(');
            if (!X) return AT;
            X->R = NUM < 0 ? 1 : NUM;
            STACK[DEPTH++] = P.N - 1;
            ++POS;
            STATE = 0;
            OPENED = true;
            continue;
        }
        if (L == '/') {
            FITEM* X = ADD('/');
            if (!X) return AT;
            X->R = NUM < 0 ? 1 : NUM;
            ++POS;
            STATE = 1;
            continue;
        }
        if (L == 'A' || L == 'I' || L == 'F' || L == 'E') {
            ++POS;
            SKIP();
            int WPOS = POS + 1;  // where the width belongs
            int W = NUMBER(MAXW);
            if (W == -2 || W == 0) return WPOS;
            int D = 0;
            if (L != 'A') {
                if (W < 0) return WPOS;
                if (L != 'I') {
                    SKIP();
                    if (F[POS] != '.') return POS + 1;
                    ++POS;
                    D = NUMBER(MAXW);
                    if (D < 0 || (L == 'E' && D == 0)) return POS + 1;
                }
            }
            FITEM* X = ADD(L);
            if (!X) return AT;
            X->R = NUM < 0 ? 1 : NUM;
            X->W = W < 0 ? 0 : W;
            X->D = D;
            STATE = 1;
            continue;
        }
        return POS + 1;
    }
    // Reversion restarts at the last group directly inside the outer parentheses.
    P.REVERT = 1;
    int DEP = 0;
    for (int K = 0; K < P.N; ++K) {
        if (P.IT[K].T == '(') {
            if (DEP == 1) P.REVERT = K;
            ++DEP;
        } else if (P.IT[K].T == ')') {
            --DEP;
        }
    }
    return 0;
}

}  // namespace common::fmtparse
