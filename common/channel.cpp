// channel.cpp: the console and the numbered channels on host files.
//
// The console is a pair of streams (standard input and output unless a test has
// installed its own).  Output is flushed before every console read, so that a prompt
// ending in '$' is on the screen before the answer is awaited.  A console read at the
// end of input throws ENDINPUT: a dialogue that repeats its question on a failed read
// would otherwise ask for ever.
//
// A file channel is a host file opened with the C library.  Names are MS-DOS names;
// HOSTPATH maps one onto the host without ever letting it leave the current
// directory: a drive prefix and a leading '\' are dropped, '\' separates directories,
// and a component that could mean something else on the host ("." , "..", one that
// contains '/' or a NUL) names nothing.
#include "common/channel.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string_view>
#include <system_error>

#include "common/format.h"

namespace common {

namespace {

std::istream* CIN = nullptr;   // null: standard input
std::ostream* COUT = nullptr;  // null: standard output

std::istream& cin_() { return CIN ? *CIN : std::cin; }
std::ostream& cout_() { return COUT ? *COUT : std::cout; }

// Signature of an unformatted file, written when it is created or rewritten, and the
// byte that ends it, written when it is closed after writing.
constexpr int SIGBYTE = 0x4B;
constexpr int ENDBYTE = 0x82;
constexpr int CTRLZ = 26;  // ends a text file written on MS-DOS

constexpr int MAXUNIT = 99;  // channels 1..99

struct CHAN {
    std::FILE* F = nullptr;
    bool UNF = false;     // unformatted (byte stream)
    bool WR = false;      // opened for writing
    bool BADSIG = false;  // unformatted, read, and its first byte was not the signature
    bool CRLF = false;    // text records end with CR LF
    bool ATEND = false;   // a Ctrl-Z or the end has been met
    bool WERR = false;    // a write has failed
};
CHAN CH[MAXUNIT + 1];

CHAN* chan(int UNIT)
{
    if (UNIT < 1 || UNIT > MAXUNIT || CH[UNIT].F == nullptr) return nullptr;
    return &CH[UNIT];
}

char lower(char C) { return (C >= 'A' && C <= 'Z') ? (char)(C - 'A' + 'a') : C; }

bool sameci(std::string_view A, std::string_view B)
{
    if (A.size() != B.size()) return false;
    for (size_t K = 0; K < A.size(); ++K)
        if (lower(A[K]) != lower(B[K])) return false;
    return true;
}

// A component that could name anything other than an entry of its directory names
// nothing: empty (doubled or trailing '\'), "." and "..", or one holding '/' or NUL.
bool safecomp(std::string_view C)
{
    if (C.empty() || C == "." || C == "..") return false;
    for (char X : C)
        if (X == '/' || X == '\0') return false;
    return true;
}

// The entry of directory DIR named C: the exact spelling when it exists, else the
// first (in byte order, so the choice does not depend on the directory's order)
// whose name matches in any letter case; "" when there is none.
std::string findci(const std::filesystem::path& DIR, const std::string& C)
{
    namespace fs = std::filesystem;
    std::error_code EC;
    if (fs::exists(fs::symlink_status(DIR / C, EC))) return C;
    std::string BEST;
    bool FOUND = false;
    fs::directory_iterator IT(DIR, EC), END;
    for (; !EC && IT != END; IT.increment(EC)) {
        std::string N = IT->path().filename().string();
        if (sameci(N, C) && (!FOUND || N < BEST)) { BEST = N; FOUND = true; }
    }
    return FOUND ? BEST : std::string();
}

// The name's components after the drive and the leading '\' are dropped; false when
// the name names nothing.
bool split(const char* NAME, int LEN, std::string_view& REST)
{
    int L = LEN;
    while (L > 0 && NAME[L - 1] == ' ') --L;  // trailing blanks are padding
    std::string_view S(NAME, L);
    if (S.size() >= 2 && S[1] == ':') S.remove_prefix(2);  // a drive names no drive here
    while (!S.empty() && S[0] == '\\') S.remove_prefix(1);
    REST = S;
    return !S.empty();
}

// Resolve NAME: the directories must exist (matched in any case); the last component
// is the existing entry matched in any case (EXISTS true) or the name as typed.
bool resolve(const char* NAME, int LEN, std::filesystem::path& P, bool& EXISTS)
{
    namespace fs = std::filesystem;
    std::string_view S;
    EXISTS = false;
    if (!split(NAME, LEN, S)) return false;
    fs::path DIR = ".";
    fs::path REL;
    for (;;) {
        size_t K = S.find('\\');
        std::string C(S.substr(0, K));
        if (!safecomp(C)) return false;
        std::string E = findci(DIR, C);
        if (K == std::string_view::npos) {
            EXISTS = !E.empty();
            REL /= EXISTS ? E : C;
            P = REL;
            return true;
        }
        std::error_code EC;
        if (E.empty() || !fs::is_directory(DIR / E, EC)) return false;
        DIR /= E;
        REL /= E;
        S.remove_prefix(K + 1);
    }
}

}  // namespace

// ---------------------------------------------------------------- console

void CONSOLE(std::istream* IN, std::ostream* OUT)
{
    CIN = IN;
    COUT = OUT;
}

// ---------------------------------------------------------------- names

std::string HOSTPATH(const char* NAME, int LEN)
{
    std::filesystem::path P;
    bool EXISTS;
    if (!resolve(NAME, LEN, P, EXISTS)) return std::string();
    return P.string();
}

bool FEXIST(const char* NAME, int LEN)
{
    std::filesystem::path P;
    bool EXISTS;
    return resolve(NAME, LEN, P, EXISTS) && EXISTS;
}

// ---------------------------------------------------------------- channels

int FOPEN(int UNIT, const char* NAME, int LEN, bool NEWFILE, bool UNFORMATTED, bool FORWRITE)
{
    namespace fs = std::filesystem;
    if (UNIT < 1 || UNIT > MAXUNIT) return 1;
    if (CH[UNIT].F) FCLOSE(UNIT);
    fs::path P;
    bool EXISTS;
    if (!resolve(NAME, LEN, P, EXISTS)) return 1;
    std::FILE* F = nullptr;
    std::error_code EC;
    if (NEWFILE) {
        if (EXISTS) return 1;  // never overwrite, whatever the case of its name
        F = std::fopen(P.c_str(), "wbx");
        FORWRITE = true;
    } else {
        if (!EXISTS || !fs::is_regular_file(P, EC)) return 1;
        F = std::fopen(P.c_str(), FORWRITE ? "wb" : "rb");  // writing replaces the contents
    }
    if (!F) return 1;
    CHAN& C = CH[UNIT];
    C = CHAN{};
    C.F = F;
    C.UNF = UNFORMATTED;
    C.WR = FORWRITE;
    if (UNFORMATTED) {
        if (FORWRITE) {
            if (std::fputc(SIGBYTE, F) == EOF) C.WERR = true;
        } else {
            C.BADSIG = std::fgetc(F) != SIGBYTE;
        }
    }
    return 0;
}

void FCLOSE(int UNIT)
{
    CHAN* C = chan(UNIT);
    if (!C) return;
    // The end byte marks a file written to its end; one whose writing failed is
    // left without it, so that no reader takes it for a whole file.
    if (C->UNF && C->WR && !C->WERR) std::fputc(ENDBYTE, C->F);
    std::fclose(C->F);
    *C = CHAN{};
}

void FCLOSEALL()
{
    cout_().flush();
    for (int U = 1; U <= MAXUNIT; ++U) FCLOSE(U);
}

bool FISOPEN(int UNIT) { return chan(UNIT) != nullptr; }

bool FUNFORM(int UNIT)
{
    CHAN* C = chan(UNIT);
    return C && C->UNF;
}

bool FBADSIG(int UNIT)
{
    CHAN* C = chan(UNIT);
    return C && C->UNF && !C->WR && C->BADSIG;
}

void FCRLF(int UNIT, bool ON)
{
    if (CHAN* C = chan(UNIT)) C->CRLF = ON;
}

// ---------------------------------------------------------------- text records

void PUTTEXT(int UNIT, const char* S, int N)
{
    if (N <= 0) return;
    if (UNIT == IUCON) {
        cout_().write(S, N);
        return;
    }
    CHAN* C = chan(UNIT);
    if (!C || !C->WR || C->UNF) return;  // text only on a formatted channel open for writing
    if (std::fwrite(S, 1, (size_t)N, C->F) != (size_t)N) C->WERR = true;
}

void ENDREC(int UNIT)
{
    if (UNIT == IUCON) {
        cout_().put('\n');
        return;
    }
    CHAN* C = chan(UNIT);
    if (!C || !C->WR || C->UNF) return;
    if (C->CRLF && std::fputc('\r', C->F) == EOF) C->WERR = true;
    if (std::fputc('\n', C->F) == EOF) C->WERR = true;
}

int GETLINE(int UNIT, std::string& LINE)
{
    LINE.clear();
    if (UNIT == IUCON) {
        std::ostream& O = cout_();
        O.flush();
        std::istream& I = cin_();
        // A last line without its line end still counts; only a read that finds
        // nothing at all is the end of input.
        if (!std::getline(I, LINE)) {
            LINE.clear();
            throw ENDINPUT{};
        }
        if (!LINE.empty() && LINE.back() == '\r') LINE.pop_back();
        return RDOK;
    }
    CHAN* C = chan(UNIT);
    if (!C || C->UNF || C->WR) return RDERR;
    if (C->ATEND) return RDEOF;
    bool ANY = false;
    for (;;) {
        int B = std::fgetc(C->F);
        if (B == EOF || B == CTRLZ) {
            C->ATEND = true;
            break;
        }
        ANY = true;
        if (B == '\n') break;
        LINE.push_back((char)B);
    }
    if (!ANY) return RDEOF;
    if (!LINE.empty() && LINE.back() == '\r') LINE.pop_back();
    return RDOK;
}

// ---------------------------------------------------------------- bytes

int GETBYTE(int UNIT)
{
    CHAN* C = chan(UNIT);
    if (!C || !C->UNF || C->WR || C->BADSIG) return -1;
    int B = std::fgetc(C->F);
    return B == EOF ? -1 : B;
}

int PUTBYTES(int UNIT, const unsigned char* B, int N)
{
    CHAN* C = chan(UNIT);
    if (!C || !C->UNF || !C->WR) return 1;
    if (N <= 0) return C->WERR ? 1 : 0;
    if (std::fwrite(B, 1, (size_t)N, C->F) != (size_t)N) C->WERR = true;
    return C->WERR ? 1 : 0;
}

int FFLUSH(int UNIT)
{
    if (UNIT == IUCON) {
        cout_().flush();
        return cout_() ? 0 : 1;
    }
    CHAN* C = chan(UNIT);
    if (!C) return 1;
    if (C->WR && std::fflush(C->F) != 0) C->WERR = true;
    return C->WERR ? 1 : 0;
}

// ---------------------------------------------------------------- pause

void PAUSE(const char* TEXT)
{
    std::ostream& O = cout_();
    O << TEXT << '\n' << "Please press <return> to continue." << '\n';
    std::string LINE;
    GETLINE(IUCON, LINE);
}

// ---------------------------------------------------------------- program entry

int RUNPROGRAM(const char* PROG, void (*BODY)())
{
    try {
        BODY();
    } catch (const ENDINPUT&) {
        // The dialogue cannot go on without answers: end now, keeping what was written.
        FCLOSEALL();
        std::cerr << PROG << ": end of input; program ended" << std::endl;
        return 1;
    }
    FCLOSEALL();
    return 0;
}

}  // namespace common
