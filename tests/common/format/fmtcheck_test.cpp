// Every format specification that the code holds is parsed here, so that a
// malformed one fails the tests instead of a user's run.
//
// The scanner reads the C++ sources as the compiler sees their string literals:
// comments, character literals and preprocessor lines are skipped, escapes are
// decoded, and adjacent literals are joined (a long specification is written as
// several pieces).  A joined literal that begins with '(' is a specification when
//   - it is an argument of WRITE, FMTSTR, READF or FMTCHECK (the innermost call
//     around it), or
//   - it stands anywhere else (a named constant, a table, an argument of a routine
//     that writes with it) and holds an apostrophe or an edit descriptor (A8, I4,
//     F10.5, 2X, 1P, or A before a separator): quoted text and descriptors are what
//     a specification has and a parenthesised word such as "(T,P)" has not.
#include <gtest/gtest.h>

#include <filesystem>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/format.h"

namespace {

struct FOUND {
    int LINE;          // line of the first piece
    std::string TEXT;  // the joined, decoded literal
    bool INCALL;       // an argument of a format routine
};

bool IDSTART(char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_'; }
bool IDCHAR(char C) { return IDSTART(C) || (C >= '0' && C <= '9'); }
bool DIGIT(char C) { return C >= '0' && C <= '9'; }

bool FORMATCALL(const std::string& NAME)
{
    return NAME == "WRITE" || NAME == "FMTSTR" || NAME == "READF" || NAME == "FMTCHECK";
}

// Every joined string literal of SRC that begins with '(' (after blanks).
std::vector<FOUND> SCAN(const std::string& SRC)
{
    std::vector<FOUND> OUT;
    const size_t N = SRC.size();
    size_t P = 0;
    int LINE = 1;
    bool LINESTART = true;           // only blanks since the last line end
    std::vector<std::string> CALLS;  // the identifier before each open '(' ("" if none)
    std::string LASTID;              // the identifier just before, if the last token was one

    auto ADVANCE = [&](size_t TO) {
        for (; P < TO && P < N; ++P)
            if (SRC[P] == '\n') ++LINE;
    };
    // Skip blanks, line ends and comments; true if anything was skipped.
    auto SKIPSPACE = [&]() {
        for (;;) {
            if (P < N && (SRC[P] == ' ' || SRC[P] == '\t' || SRC[P] == '\r' || SRC[P] == '\n' ||
                          SRC[P] == '\f' || SRC[P] == '\v')) {
                if (SRC[P] == '\n') LINESTART = true;
                ADVANCE(P + 1);
            } else if (P + 1 < N && SRC[P] == '/' && SRC[P + 1] == '/') {
                size_t E = SRC.find('\n', P);
                ADVANCE(E == std::string::npos ? N : E);
            } else if (P + 1 < N && SRC[P] == '/' && SRC[P + 1] == '*') {
                size_t E = SRC.find("*/", P + 2);
                ADVANCE(E == std::string::npos ? N : E + 2);
            } else {
                return;
            }
        }
    };
    // At a '"' (after any prefix): read one literal, appending its value to V.
    // RAW: a raw literal R"delim( ... )delim".
    auto LITERAL = [&](bool RAW, std::string& V) {
        ++P;  // the opening quote
        if (RAW) {
            size_t OPEN = SRC.find('(', P);
            if (OPEN == std::string::npos) { ADVANCE(N); return; }
            std::string DELIM = ")" + SRC.substr(P, OPEN - P) + "\"";
            size_t E = SRC.find(DELIM, OPEN + 1);
            if (E == std::string::npos) E = N;
            V += SRC.substr(OPEN + 1, E - OPEN - 1);
            ADVANCE(E == N ? N : E + DELIM.size());
            return;
        }
        while (P < N && SRC[P] != '"' && SRC[P] != '\n') {
            char C = SRC[P];
            if (C != '\\') { V += C; ADVANCE(P + 1); continue; }
            if (P + 1 >= N) { ADVANCE(N); return; }
            char E = SRC[P + 1];
            if (E == '\n') { ADVANCE(P + 2); continue; }  // a continued line
            ADVANCE(P + 2);
            switch (E) {
            case 'n': V += '\n'; break;
            case 't': V += '\t'; break;
            case 'r': V += '\r'; break;
            case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': {
                int X = E - '0';
                for (int K = 0; K < 2 && P < N && SRC[P] >= '0' && SRC[P] <= '7'; ++K) {
                    X = X * 8 + (SRC[P] - '0');
                    ADVANCE(P + 1);
                }
                V += (char)X;
                break;
            }
            case 'x': {
                int X = 0;
                while (P < N && std::isxdigit((unsigned char)SRC[P])) {
                    X = X * 16 + (DIGIT(SRC[P]) ? SRC[P] - '0' : (std::tolower(SRC[P]) - 'a' + 10));
                    ADVANCE(P + 1);
                }
                V += (char)X;
                break;
            }
            default: V += E; break;  // \" \\ \' \? and the rest as themselves
            }
        }
        ADVANCE(P + 1);  // the closing quote
    };
    // A literal prefix (u8, u, U, L, with R for raw) directly before a quote.
    auto PREFIX = [&](const std::string& ID, bool& RAW) {
        static const char* const NORMAL[] = {"u8", "u", "U", "L"};
        static const char* const RAWS[] = {"R", "u8R", "uR", "UR", "LR"};
        for (const char* S : NORMAL) if (ID == S) { RAW = false; return true; }
        for (const char* S : RAWS) if (ID == S) { RAW = true; return true; }
        return false;
    };

    while (P < N) {
        SKIPSPACE();
        if (P >= N) break;
        char C = SRC[P];
        if (C == '#' && LINESTART) {  // a preprocessor line, with its continuations
            while (P < N && SRC[P] != '\n') {
                if (SRC[P] == '\\' && P + 1 < N && SRC[P + 1] == '\n') ADVANCE(P + 2);
                else ADVANCE(P + 1);
            }
            continue;
        }
        LINESTART = false;
        bool RAW = false;
        std::string ID;
        if (IDSTART(C)) {
            size_t E = P;
            while (E < N && IDCHAR(SRC[E])) ++E;
            ID = SRC.substr(P, E - P);
            if (E < N && SRC[E] == '"' && PREFIX(ID, RAW)) {
                ADVANCE(E);
                C = '"';
            } else if (E < N && SRC[E] == '\'' && PREFIX(ID, RAW) && !RAW) {
                ADVANCE(E);
                C = '\'';
            } else {
                ADVANCE(E);
                LASTID = ID;
                continue;
            }
        }
        if (DIGIT(C) || (C == '.' && P + 1 < N && DIGIT(SRC[P + 1]))) {
            // A number, with digit separators and exponent signs.
            size_t E = P + 1;
            while (E < N) {
                char D = SRC[E];
                if (IDCHAR(D) || D == '.' || (D == '\'' && E + 1 < N && IDCHAR(SRC[E + 1]))) ++E;
                else if ((D == '+' || D == '-') && std::strchr("eEpP", SRC[E - 1])) ++E;
                else break;
            }
            ADVANCE(E);
            LASTID.clear();
            continue;
        }
        if (C == '\'') {  // a character literal
            ADVANCE(P + 1);
            while (P < N && SRC[P] != '\'' && SRC[P] != '\n') ADVANCE(P + (SRC[P] == '\\' ? 2 : 1));
            ADVANCE(P + 1);
            LASTID.clear();
            continue;
        }
        if (C == '"') {
            FOUND F{LINE, "", !CALLS.empty() && FORMATCALL(CALLS.back())};
            LITERAL(RAW, F.TEXT);
            // Adjacent literals are one.
            for (;;) {
                SKIPSPACE();
                bool RAW2 = false;
                size_t E = P;
                while (E < N && IDCHAR(SRC[E])) ++E;
                if (E < N && SRC[E] == '"' && (E == P || PREFIX(SRC.substr(P, E - P), RAW2))) {
                    ADVANCE(E);
                    LITERAL(RAW2, F.TEXT);
                } else {
                    break;
                }
            }
            size_t B = F.TEXT.find_first_not_of(' ');
            if (B != std::string::npos && F.TEXT[B] == '(') OUT.push_back(F);
            LASTID.clear();
            continue;
        }
        if (C == '(') CALLS.push_back(LASTID);
        else if (C == ')' && !CALLS.empty()) CALLS.pop_back();
        LASTID.clear();
        ADVANCE(P + 1);
    }
    return OUT;
}

// An edit descriptor starting at a word boundary: [n]Aw, [n]Iw, [n]Fw.d, [n]Ew.d,
// nX, kP, or A before a separator.
bool HASDESCRIPTOR(const std::string& T)
{
    for (size_t I = 0; I < T.size(); ++I) {
        if (I > 0 && IDCHAR(T[I - 1])) continue;
        size_t J = I;
        while (J < T.size() && DIGIT(T[J])) ++J;
        if (J >= T.size()) break;
        if (T[J] == 0 || (J + 1 < T.size() && T[J + 1] == 0)) continue;
        char C = (char)std::toupper((unsigned char)T[J]);
        bool NEXTDIGIT = J + 1 < T.size() && DIGIT(T[J + 1]);
        if (std::strchr("AIFE", C) && NEXTDIGIT) return true;
        if ((C == 'X' || C == 'P') && J > I) return true;
        if (C == 'A' && J + 1 < T.size() && std::strchr(",)/$", T[J + 1])) return true;
    }
    return false;
}

bool ISSPEC(const FOUND& F)
{
    return F.INCALL || F.TEXT.find('\'') != std::string::npos || HASDESCRIPTOR(F.TEXT);
}

// The scanner itself, on a piece of code that shows each way a specification is
// written.
TEST(FormatSpecs, ScannerFindsSpecificationsAsTheCompilerSeesThem)
{
    const std::string CODE =
        "#include \"(not a format)\"\n"
        "// WRITE(0, \"(bad in a comment\");\n"
        "/* \"(nor here\" */\n"
        "void F() {\n"
        "    WRITE(IUCON, \"(/' Species data file: ',A/)\", FLIST().a(N));\n"
        "    WRITE(IUCON, \"(' One piece',\"\n"
        "                 \" ' and another')\");\n"
        "    WRITE(IUCON, \"(' \\\"quoted\\\"',\" // a comment between pieces\n"
        "                 \"I4)\", FLIST().i(1'000));\n"
        "    char Q = '\"';\n"
        "    const char* MODE = \"(T,P)\";\n"
        "    const char* NONE = \"(none)\", *YN = \"(y/n)\", *X = \"(A pause)\";\n"
        "    const char FMTREC[] = \"(A,2X,A,F10.5)\";\n"
        "    table_row(S, IUSAV, \"(/F10.2,1PE10.3,100(E10.2))\");\n"
        "    static const char* TABLE[] = {\"(' Menu',\" \"I3)\", \"(' x',)\"};\n"
        "    READF(IUSPF, \"(A,10X,F10.5)\", RLIST().a(S));\n"
        "    CHKNAM(\"(x)\");\n"
        "    WRITE(MONOUT, R\"((' raw ',I2))\");\n"
        "}\n";
    std::vector<FOUND> F = SCAN(CODE);
    std::vector<std::string> SPECS;
    std::vector<int> LINES;
    for (const FOUND& X : F) {
        if (!ISSPEC(X)) continue;
        SPECS.push_back(X.TEXT);
        LINES.push_back(X.LINE);
    }
    const std::vector<std::string> WANT = {
        "(/' Species data file: ',A/)", "(' One piece', ' and another')", "(' \"quoted\"',I4)",
        "(A,2X,A,F10.5)", "(/F10.2,1PE10.3,100(E10.2))", "(' Menu',I3)", "(' x',)",
        "(A,10X,F10.5)", "(' raw ',I2)"};
    EXPECT_EQ(SPECS, WANT);
    EXPECT_EQ(LINES, (std::vector<int>{5, 6, 8, 13, 14, 15, 15, 16, 18}));
    // And the parser tells the malformed one.
    EXPECT_NE(common::FMTCHECK("(' x',)"), 0);
}

// Faults the parser must find, at the position given (1-based).
TEST(FormatSpecs, MalformedSpecificationsAreFound)
{
    struct {
        const char* FMT;
        int AT;
    } CASES[] = {
        {"A)", 1},        {"(A", 3},          {"('abc)", 2},      {"(F10)", 5},
        {"(F10.)", 6},    {"(E10.0)", 7},     {"(I)", 3},         {"(A,,I3)", 4},
        {"(,A)", 2},      {"(A,)", 4},        {"(A) x", 5},       {"(X)", 2},
        {"(0X)", 2},      {"(0(A))", 2},      {"(3'a')", 3},      {"('a'$,I3)", 6},
        {"(2(A$))", 6},   {"(Q5)", 2},        {"(-2X)", 2},       {"(A0)", 3},
        {"(100PE12.4)", 2}, {"((((((((((((((((((A))))))))))))))))))", 17},
    };
    for (const auto& C : CASES) EXPECT_EQ(common::FMTCHECK(C.FMT), C.AT) << C.FMT;
    const char* GOOD[] = {"()", "(A)", "( 1P E12.4 , 0PF8.2)", "(-1PE12.4)", "(' It''s')",
                          "(' File name? '$)", "(A$)", "(//)", "(3/)", "(1X,3(A1,I5)/2X)",
                          "(a,i4,f8.2,e12.4,2x)"};
    for (const char* G : GOOD) EXPECT_EQ(common::FMTCHECK(G), 0) << G;
}

// The sources of both programs.
TEST(FormatSpecs, EverySpecificationInTheSourcesParses)
{
    namespace fs = std::filesystem;
    const fs::path ROOT = EQ_SOURCE_DIR;
    int COUNT = 0;
    for (const char* DIR : {"common", "species", "solver", "manager", "thermin"}) {
        fs::path D = ROOT / DIR;
        std::error_code EC;
        if (!fs::is_directory(D, EC)) continue;
        for (fs::recursive_directory_iterator IT(D, EC), END; !EC && IT != END; IT.increment(EC)) {
            const fs::path& F = IT->path();
            std::string EXT = F.extension().string();
            if (!IT->is_regular_file(EC) || (EXT != ".cpp" && EXT != ".h")) continue;
            std::ifstream IN(F, std::ios::binary);
            std::stringstream SS;
            SS << IN.rdbuf();
            for (const FOUND& X : SCAN(SS.str())) {
                if (!ISSPEC(X)) continue;
                ++COUNT;
                int AT = common::FMTCHECK(X.TEXT.c_str());
                EXPECT_EQ(AT, 0) << fs::relative(F, ROOT).string() << ":" << X.LINE
                                 << ": malformed at position " << AT << ": " << X.TEXT;
            }
        }
    }
    // The formatter's own users hold specifications: finding none means the
    // scanner is broken, not that all is well.
    EXPECT_GT(COUNT, 0);
}

}  // namespace
