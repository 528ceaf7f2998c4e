// channel.cpp: the console and the numbered channels on host files.
//
// The console is a pair of streams (standard input and output unless a test has
// installed its own).  Output is flushed before every console read, so that a prompt
// ending in '$' is on the screen before the answer is awaited.  A console read at the
// end of input throws ENDINPUT: a dialogue that repeats its question on a failed read
// would otherwise ask for ever.
//
// A file channel is a host file opened with the C library.  Names are MS-DOS names;
// host_path maps one onto the host without ever letting it leave the current
// directory: a drive prefix and a leading '\' are dropped, '\' separates directories,
// and a component that could mean something else on the host ("." , "..", one that
// contains '/' or a NUL) names nothing.
#include "common/channel.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string_view>
#include <system_error>

#include <unistd.h>

#include "common/format.h"

namespace common {

namespace {

std::istream& cin_(Channels& io) { return io.in ? *io.in : std::cin; }
std::ostream& cout_(Channels& io) { return io.out ? *io.out : std::cout; }

// Signature of an unformatted file, written when it is created or rewritten, and the
// byte that ends it, written when it is closed after writing.
constexpr int SIGBYTE = 0x4B;
constexpr int ENDBYTE = 0x82;
constexpr int CTRLZ = 26;  // ends a text file written on MS-DOS
// The buffer of a file written, and of standard output when it is not a terminal:
// a table's rows reach the host in a few large writes rather than one per 4 KB.
constexpr int WBUF = 1 << 16;

using CHAN = Channels::file;

// A write on C failed: the first failure's error number is the one reported.
void failed(CHAN& C)
{
    if (C.werr) return;
    C.werr = true;
    C.werrno = errno != 0 ? errno : EIO;
}

// The console refused output: nothing the dialogue says reaches the user any more.
[[noreturn]] void console_failed() { throw ENDOUTPUT{errno != 0 ? errno : EIO}; }

CHAN* chan(Channels& io, int UNIT)
{
    if (UNIT < 1 || UNIT > MAXUNIT || io.unit[UNIT].f == nullptr) return nullptr;
    return &io.unit[UNIT];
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

Channels::~Channels()
{
    for (int U = 1; U <= MAXUNIT; ++U) FCLOSE(*this, U);
}

void CONSOLE(Channels& io, std::istream* IN, std::ostream* OUT)
{
    io.in = IN;
    io.out = OUT;
}

// ---------------------------------------------------------------- names

std::string host_path(const char* NAME, int LEN)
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

int FOPEN(Channels& io, int UNIT, const char* NAME, int LEN, bool NEWFILE, bool UNFORMATTED, bool FORWRITE)
{
    namespace fs = std::filesystem;
    if (UNIT < 1 || UNIT > MAXUNIT) return 1;
    if (io.unit[UNIT].f) FCLOSE(io, UNIT);
    fs::path P;
    bool EXISTS;
    if (!resolve(NAME, LEN, P, EXISTS)) return 1;
    std::FILE* F = nullptr;
    std::error_code EC;
    errno = 0;
    if (NEWFILE) {
        if (EXISTS) return 1;  // never overwrite, whatever the case of its name
        F = std::fopen(P.c_str(), "wbx");
        FORWRITE = true;
    } else {
        if (!EXISTS || !fs::is_regular_file(P, EC)) return 1;
        F = std::fopen(P.c_str(), FORWRITE ? "wb" : "rb");  // writing replaces the contents
    }
    if (!F) {  // the file is there to be made or opened, but the host refuses
        io.operr = errno != 0 ? errno : EIO;
        return 2;
    }
    CHAN& C = io.unit[UNIT];
    C = CHAN{};
    if (FORWRITE) {
        C.buf.reset(new char[WBUF]);
        std::setvbuf(F, C.buf.get(), _IOFBF, WBUF);
    }
    C.f = F;
    C.unf = UNFORMATTED;
    C.wr = FORWRITE;
    C.host = P.string();
    if (UNFORMATTED) {
        if (FORWRITE) {
            if (std::fputc(SIGBYTE, F) == EOF) failed(C);
        } else {
            C.badsig = std::fgetc(F) != SIGBYTE;
        }
    }
    return 0;
}

int fopen_host(Channels& io, int UNIT, const std::string& PATH, bool UNFORMATTED)
{
    if (UNIT < 1 || UNIT > MAXUNIT) return 1;
    if (io.unit[UNIT].f) FCLOSE(io, UNIT);
    std::error_code EC;
    if (!std::filesystem::is_regular_file(PATH, EC)) return 1;
    std::FILE* F = std::fopen(PATH.c_str(), "rb");
    if (!F) return 1;
    CHAN& C = io.unit[UNIT];
    C = CHAN{};
    C.f = F;
    C.unf = UNFORMATTED;
    if (UNFORMATTED) C.badsig = std::fgetc(F) != SIGBYTE;
    return 0;
}

int FCLOSE(Channels& io, int UNIT)
{
    CHAN* C = chan(io, UNIT);
    if (!C) return 0;
    // The end byte marks a file written to its end; one whose writing failed is
    // left without it, so that no reader takes it for a whole file.
    errno = 0;
    if (C->unf && C->wr && !C->werr && std::fputc(ENDBYTE, C->f) == EOF) failed(*C);
    // Most of what was written is still in the buffer: closing writes it, and only
    // then does a full device or a size limit show.
    errno = 0;
    if (std::fclose(C->f) != 0 && C->wr) failed(*C);
    const int E = C->werr ? C->werrno : 0;
    *C = CHAN{};
    return E;
}

int FOPENED(Channels& io, const char* NAME, int LEN, int EXCEPT)
{
    namespace fs = std::filesystem;
    fs::path P;
    bool EXISTS;
    if (!resolve(NAME, LEN, P, EXISTS) || !EXISTS) return 0;
    for (int U = 1; U <= MAXUNIT; ++U) {
        if (U == EXCEPT || io.unit[U].f == nullptr) continue;
        std::error_code EC;
        if (fs::equivalent(P, io.unit[U].host, EC)) return U;
    }
    return 0;
}

void FCLOSEALL(Channels& io)
{
    cout_(io).flush();
    for (int U = 1; U <= MAXUNIT; ++U) FCLOSE(io, U);
}

bool FISOPEN(Channels& io, int UNIT) { return chan(io, UNIT) != nullptr; }

bool FUNFORM(Channels& io, int UNIT)
{
    CHAN* C = chan(io, UNIT);
    return C && C->unf;
}

bool FBADSIG(Channels& io, int UNIT)
{
    CHAN* C = chan(io, UNIT);
    return C && C->unf && !C->wr && C->badsig;
}

void FCRLF(Channels& io, int UNIT, bool ON)
{
    if (CHAN* C = chan(io, UNIT)) C->crlf = ON;
}

// ---------------------------------------------------------------- text records

void PUTTEXT(Channels& io, int UNIT, const char* S, int N)
{
    if (N <= 0) return;
    if (UNIT == IUCON) {
        if (!cout_(io).write(S, N)) console_failed();
        return;
    }
    CHAN* C = chan(io, UNIT);
    if (!C || !C->wr || C->unf) return;  // text only on a formatted channel open for writing
    if (std::fwrite(S, 1, (size_t)N, C->f) != (size_t)N) failed(*C);
}

void ENDREC(Channels& io, int UNIT)
{
    if (UNIT == IUCON) {
        if (!cout_(io).put('\n')) console_failed();
        return;
    }
    CHAN* C = chan(io, UNIT);
    if (!C || !C->wr || C->unf) return;
    if (C->crlf && std::fputc('\r', C->f) == EOF) failed(*C);
    if (std::fputc('\n', C->f) == EOF) failed(*C);
}

int GETLINE(Channels& io, int UNIT, std::string& LINE)
{
    LINE.clear();
    if (UNIT == IUCON) {
        // The question must be on the screen before its answer is awaited; a console
        // that cannot show it ends the dialogue.
        if (!cout_(io).flush()) console_failed();
        std::istream& I = cin_(io);
        // A last line without its line end still counts; only a read that finds
        // nothing at all is the end of input.
        if (!std::getline(I, LINE)) {
            LINE.clear();
            throw ENDINPUT{};
        }
        if (!LINE.empty() && LINE.back() == '\r') LINE.pop_back();
        return RDOK;
    }
    CHAN* C = chan(io, UNIT);
    if (!C || C->unf || C->wr) return RDERR;
    if (C->atend) return RDEOF;
    bool ANY = false;
    for (;;) {
        int B = std::fgetc(C->f);
        if (B == EOF || B == CTRLZ) {
            C->atend = true;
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

int GETBYTE(Channels& io, int UNIT)
{
    CHAN* C = chan(io, UNIT);
    if (!C || !C->unf || C->wr || C->badsig) return -1;
    int B = std::fgetc(C->f);
    return B == EOF ? -1 : B;
}

int GETBYTES(Channels& io, int UNIT, unsigned char* B, int N)
{
    CHAN* C = chan(io, UNIT);
    if (!C || !C->unf || C->wr || C->badsig || N <= 0) return 0;
    return (int)std::fread(B, 1, (size_t)N, C->f);
}

int PUTBYTES(Channels& io, int UNIT, const unsigned char* B, int N)
{
    CHAN* C = chan(io, UNIT);
    if (!C || !C->unf || !C->wr) return 1;
    if (N <= 0) return C->werr ? 1 : 0;
    if (std::fwrite(B, 1, (size_t)N, C->f) != (size_t)N) failed(*C);
    return C->werr ? 1 : 0;
}

int FFLUSH(Channels& io, int UNIT)
{
    if (UNIT == IUCON) {
        cout_(io).flush();
        return cout_(io) ? 0 : 1;
    }
    CHAN* C = chan(io, UNIT);
    if (!C) return 1;
    if (C->wr && std::fflush(C->f) != 0) failed(*C);
    return C->werr ? 1 : 0;
}

// ---------------------------------------------------------------- pause

void PAUSE(Channels& io, const char* TEXT)
{
    std::ostream& O = cout_(io);
    O << TEXT << '\n' << "Please press <return> to continue." << '\n';
    std::string LINE;
    GETLINE(io, IUCON, LINE);
}

// ---------------------------------------------------------------- program entry

int RUNPROGRAM(Channels& io, const char* PROG, const std::function<void(Channels& io)>& BODY)
{
#ifdef SIGXFSZ
    // A file that reaches the host's size limit then fails to be written, as on a
    // full disk, and is reported; the signal would end the program and lose the rest.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    // Standard output to a file or a pipe in large blocks (a terminal keeps its line
    // buffering, so that each line shows as it is written).  The buffer is set at
    // the program's entry, before its first output, and never freed: standard output
    // lives as long as the process.
    static char* const OUTBUF = [&io]() -> char* {
        if (io.out || isatty(STDOUT_FILENO)) return nullptr;
        char* B = new char[WBUF];
        std::setvbuf(stdout, B, _IOFBF, WBUF);
        return B;
    }();
    (void)OUTBUF;
    bool ENDED = false;  // the console input ended
    int OUTERR = 0;      // the console output failed, with this error number
    try {
        BODY(io);
    } catch (const ENDINPUT&) {
        // The dialogue cannot go on without answers: end now, keeping what was written.
        ENDED = true;
    } catch (const ENDOUTPUT& E) {
        OUTERR = E.ERRNO;
    }
    // What is still buffered for the console must reach it too.
    errno = 0;
    if (OUTERR == 0 && !cout_(io).flush()) OUTERR = errno != 0 ? errno : EIO;
    // Every file is closed and kept as written; one whose writing failed is named.
    bool LOST = false;
    for (int U = 1; U <= MAXUNIT; ++U) {
        if (io.unit[U].f == nullptr) continue;
        const std::string NAME = io.unit[U].host;
        if (const int E = FCLOSE(io, U); E != 0) {
            std::cerr << PROG << ": " << NAME << " was not saved: " << std::strerror(E) << std::endl;
            LOST = true;
        }
    }
    if (OUTERR != 0) {
        std::cerr << PROG << ": standard output could not be written (" << std::strerror(OUTERR)
                  << "); program ended" << std::endl;
        return 4;
    }
    if (ENDED) std::cerr << PROG << ": end of input; program ended" << std::endl;
    // A write that failed outranks everything else a session can end with.
    if (LOST || io.status >= 4) return 4;
    return ENDED ? 1 : io.status;
}

}  // namespace common
