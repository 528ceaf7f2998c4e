// format.h: the format-specification interpreter.  Every console line, prompt and
// text-file line of both programs is written from a format specification such as
// "(/' Species data file: ',A/)" filled from a list of values, and formatted input
// (the species files, "(A)" answers) is read the same way.  The specifications are
// interpreted at run time, so the text in the code is the format specification itself.
//
// Output descriptors: 'text' (two apostrophes stand for one), A, Aw, Iw, Fw.d, Ew.d,
// kP, nX, /, $ (at the end: the record is not ended), repeat counts on items and on
// groups.  When the values are used up, output stops at the next descriptor that
// needs one; when values remain at the end, the record ends and the format specification
// restarts at the last top-level group, with its repeat count.  Where nothing else is
// said, the edit rules of standard Fortran hold.
#pragma once
#include <functional>
#include <string>

#include "common/format_parse.h"
#include "common/text.h"

namespace common {

// One value of an output list (the adders of FLIST set every member).
struct FVAL {
    char K;          // 'I' integer, 'R' real, 'A' characters
    long long I;
    double R;
    const char* S;   // K = 'A': the characters (not NUL-terminated) ...
    int L;           // ... and their declared length
};

// An output list, filled in order: FLIST().i(NP).a(S.SNAME(J)).r(T).
// Up to INLINE values live in the list itself; a longer list (a run of species
// values, a table row of many species) moves to storage of its own, up to CAP
// values.  The list is a temporary on the stack of every routine that writes a
// line, so it is kept small: a full-capacity array here (25 KB) made every engine
// routine's frame 26 KB deep, most of it never touched, and the first solve of a
// process paid a page fault for each new page of stack it reached.  The slots are
// left uninitialised (the constructor is the program's own, so that not even
// FLIST() clears them); only the N values added are read.
struct FLIST {
    static constexpr int CAP = 640;
    static constexpr int INLINE = 32;
    FVAL* V;
    int N = 0;
    FLIST() : V(BUF) {}
    ~FLIST() { if (V != BUF) delete[] V; }
    FLIST(const FLIST&) = delete;
    FLIST& operator=(const FLIST&) = delete;
    FLIST& i(long long X);
    FLIST& r(double X);
    FLIST& a(const char* S, int L);
    FLIST& a(const char* S);  // NUL-terminated
    template <int M> FLIST& a(const text<M>& T) { return a(T.C, M); }
    // Runs of values: P[0..COUNT-1].
    template <class T> FLIST& is(const T* P, int COUNT)
    { for (int K = 0; K < COUNT; ++K) i((long long)P[K]); return *this; }
    template <class T> FLIST& rs(const T* P, int COUNT)
    { for (int K = 0; K < COUNT; ++K) r((double)P[K]); return *this; }
    template <int M> FLIST& as(const text<M>* P, int COUNT)
    { for (int K = 0; K < COUNT; ++K) a(P[K]); return *this; }
    // COUNT reals P[0..COUNT-1] in one call (a table row's values).
    FLIST& reals(const double* P, int COUNT);

private:
    // Room for at least NEED values (at most CAP): false when NEED is beyond CAP.
    bool room(int NEED) { return NEED <= HAVE || grow(NEED); }
    bool grow(int NEED);
    int HAVE = INLINE;
    FVAL BUF[INLINE];
};

struct Channels;

// Called only when a format specification written in the code is malformed: it is
// not constexpr, so the compilation stops at that format specification, with this name in
// the message.
void malformed_format_specification();

// A format specification as the code writes it: a literal (or a constexpr array),
// parsed when the code is compiled, so that a malformed one never builds.  One
// made at run time (a test's, say) is checked when it is used.
struct FMTSPEC {
    const char* S;
    template <unsigned long N>
    consteval FMTSPEC(const char (&F)[N]) : S(F)
    {
        fmtparse::FPARSED P;
        if (fmtparse::PARSE(F, P) != 0) malformed_format_specification();
    }
    static FMTSPEC runtime(const char* F) { return FMTSPEC(F, 0); }

private:
    FMTSPEC(const char* F, int) : S(F) {}
};

// Write the list L with specification FMT on channel UNIT (0 = console) of io.
void WRITE(Channels& io, int UNIT, FMTSPEC FMT, const FLIST& L);
void WRITE(Channels& io, int UNIT, FMTSPEC FMT);  // no values: every literal piece


// The same output as text: each ended record followed by '\n'; a final '$' leaves
// the last record without it.  Used by tests and wherever a line is built first.
std::string FMTSTR(FMTSPEC FMT, const FLIST& L);
std::string FMTSTR(FMTSPEC FMT);
// The same text edited with the specifications the channels keep parsed for WRITE,
// into TEXT (its contents replaced, its storage reused): a record edited once and
// then written on several channels, as the rows of a table are.
void FMTSTR(Channels& io, std::string& TEXT, FMTSPEC FMT, const FLIST& L);
// Text as FMTSTR makes it written on channel UNIT: each '\n' ends a record; what
// follows the last one is added to the open record.
void WRITETEXT(Channels& io, int UNIT, const std::string& TEXT);

// Parse only: 0 when FMT is a well-formed specification, otherwise the 1-based
// position of the first fault.  A test parses every specification the code holds.
int FMTCHECK(const char* FMT);

// Results of every read.
constexpr int RDOK = 0;    // values read
constexpr int RDERR = 1;   // data that cannot be read with the format specification
constexpr int RDEOF = -1;  // end of file before the first value

// One target of an input list (the adders of RLIST set every member).
struct RVAL {
    char K;    // 'h' short, 'i' int, 'f' float, 'd' double, 'a' characters
    void* P;
    int L;     // K = 'a': declared length of the character field
};

// An input list: RLIST().a(FNAME), RLIST().d(T), RLIST().ds(&S.A(1), S.NA).
// Uninitialised slots, as in FLIST.
struct RLIST {
    static constexpr int CAP = 160;
    RVAL V[CAP];
    int N = 0;
    RLIST() {}
    RLIST& h(short& X);
    RLIST& i(int& X);
    RLIST& f(float& X);
    RLIST& d(double& X);
    RLIST& a(char* S, int L);
    template <int M> RLIST& a(text<M>& T) { return a(T.C, M); }
    RLIST& ds(double* P, int COUNT) { for (int K = 0; K < COUNT; ++K) d(P[K]); return *this; }
    RLIST& fs(float* P, int COUNT) { for (int K = 0; K < COUNT; ++K) f(P[K]); return *this; }
};

// The source of input lines: returns RDOK with the next line (without its line end)
// or RDEOF.
using LINESRC = std::function<int(std::string&)>;

// Formatted read of one or more records (a '/' moves to the next line).
// Numeric fields: blanks count as nothing; a typed decimal point overrides d.
// Numbers are converted with correct rounding (a float field is the nearest float).
int READF(Channels& io, int UNIT, FMTSPEC FMT, const RLIST& L);
int READF(const LINESRC& SRC, FMTSPEC FMT, const RLIST& L);

// List-directed read: values separated by blanks and commas, continued on further
// lines; integer, fixed and exponent forms; anything else fails.  An empty line
// supplies nothing.  Values beyond those needed are ignored with the rest of the line.
int READLD(Channels& io, int UNIT, const RLIST& L);
int READLD(const LINESRC& SRC, const RLIST& L);

}  // namespace common
