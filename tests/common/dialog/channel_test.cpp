// The channel layer: MS-DOS names on the host, text records, unformatted byte
// channels, the console and the end of its input.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "common/channel.h"
#include "common/format.h"
#include "tests/support/harness.h"

using namespace common;
using harness::SCRATCH;
using harness::INDIR;
namespace fs = std::filesystem;

namespace {

int OPENS(const std::string& N, bool NEWFILE, bool UNF = false, bool WR = false, int UNIT = 8)
{
    return FOPEN(harness::IO(), UNIT, N.data(), (int)N.size(), NEWFILE, UNF, WR);
}

std::string HOST(const std::string& N) { return host_path(N.data(), (int)N.size()); }

}  // namespace

// How a name maps onto the host, in a directory holding WORK/COMB.FRD, Data/two.dat.
TEST(Names, HostPath)
{
    SCRATCH D;
    D.put("WORK/COMB.FRD", "x");
    D.put("Data/two.dat", "y");
    INDIR W(D.DIR);
    struct CASE { const char* NAME; const char* WANT; };
    const CASE CASES[] = {
        {"A:\\WORK\\COMB.FRD", "WORK/COMB.FRD"},  // drive and leading '\' dropped
        {"\\work\\comb.frd", "WORK/COMB.FRD"},    // directories and files in any case
        {"wOrK\\Comb.fRd      ", "WORK/COMB.FRD"},  // trailing blanks are padding
        {"DATA\\TWO.DAT", "Data/two.dat"},
        {"DATA\\NEW.DAT", "Data/NEW.DAT"},        // a new file: the name as typed
        {"new.dat", "new.dat"},
        {"B:x", "x"},
        // names that name nothing
        {"", ""}, {"        ", ""}, {"A:", ""}, {"\\", ""}, {"A:\\", ""},
        {"NODIR\\X.DAT", ""},                     // a missing directory
        {"WORK\\", ""}, {"WORK\\\\COMB.FRD", ""},  // empty components
        // nothing leaves the current directory, whatever the bytes
        {"..\\X", ""}, {"WORK\\..\\..\\X", ""}, {".", ""}, {"..", ""},
        {"/etc/passwd", ""}, {"WORK/COMB.FRD", ""}, {"A:/X", ""},
    };
    for (const CASE& C : CASES) EXPECT_EQ(HOST(C.NAME), C.WANT) << '"' << C.NAME << '"';
    const std::string NUL("X\0Y", 3);
    EXPECT_EQ(host_path(NUL.data(), 3), "");
}

TEST(Names, ExactSpellingFirst)
{
    SCRATCH D;
    D.put("comb.dat", "lower");
    D.put("COMB.DAT", "upper");
    D.put("Comb.Dat", "mixed");
    INDIR W(D.DIR);
    EXPECT_EQ(HOST("Comb.Dat"), "Comb.Dat");
    EXPECT_EQ(HOST("comb.dat"), "comb.dat");
    EXPECT_EQ(HOST("COMB.dat"), "COMB.DAT");  // no exact one: the first in byte order
}

TEST(Names, NewFileRefusedInAnyCase)
{
    SCRATCH D;
    D.put("COMB.FRD", "keep");
    D.put("SUB/inner.txt", "keep");
    INDIR W(D.DIR);
    EXPECT_TRUE(FEXIST("comb.frd", 8));
    EXPECT_TRUE(FEXIST("sub", 3));  // a directory is an entry too
    EXPECT_FALSE(FEXIST("COMB.DAT", 8));
    EXPECT_EQ(OPENS("comb.frd", true), 1);
    EXPECT_EQ(OPENS("Sub", true), 1);
    EXPECT_EQ(OPENS("sub\\INNER.TXT", true), 1);
    EXPECT_EQ(D.get("COMB.FRD"), "keep");
    EXPECT_EQ(OPENS("sub", false), 1);  // a directory does not open as a file
    EXPECT_EQ(OPENS("", true), 1);
    EXPECT_EQ(OPENS("A:", false), 1);
    EXPECT_EQ(OPENS("NODIR\\X", true), 1);
    // A new name is created as typed, inside a directory matched in any case.
    ASSERT_EQ(OPENS("SUB\\New.Txt", true), 0);
    PUTTEXT(harness::IO(), 8, "abc", 3);
    ENDREC(harness::IO(), 8);
    FCLOSE(harness::IO(), 8);
    EXPECT_EQ(D.get("SUB/New.Txt"), "abc\n");
}

TEST(Text, RecordsAndLineEnds)
{
    SCRATCH D;
    INDIR W(D.DIR);
    ASSERT_EQ(OPENS("OUT.TXT", true), 0);
    EXPECT_TRUE(FISOPEN(harness::IO(), 8));
    EXPECT_FALSE(FUNFORM(harness::IO(), 8));
    PUTTEXT(harness::IO(), 8, "ab", 2);
    PUTTEXT(harness::IO(), 8, "cd", 2);
    ENDREC(harness::IO(), 8);
    FCRLF(harness::IO(), 8, true);
    PUTTEXT(harness::IO(), 8, "x", 1);
    ENDREC(harness::IO(), 8);
    ENDREC(harness::IO(), 8);
    FCLOSE(harness::IO(), 8);
    EXPECT_FALSE(FISOPEN(harness::IO(), 8));
    EXPECT_EQ(D.get("OUT.TXT"), "abcd\nx\r\n\r\n");

    // Reading: CR LF and LF ends, a last line without its end, a Ctrl-Z ends the file.
    D.put("IN.TXT", "one\r\ntwo\n\nlast");
    D.put("Z.TXT", "a\r\nb\x1A" "after\r\n");
    struct CASE { const char* NAME; std::vector<std::string> LINES; };
    const CASE CASES[] = {{"in.txt", {"one", "two", "", "last"}}, {"z.txt", {"a", "b"}}};
    for (const CASE& C : CASES) {
        ASSERT_EQ(OPENS(C.NAME, false), 0);
        std::string L;
        for (const std::string& WANT : C.LINES) {
            ASSERT_EQ(GETLINE(harness::IO(), 8, L), RDOK) << C.NAME;
            EXPECT_EQ(L, WANT) << C.NAME;
        }
        EXPECT_EQ(GETLINE(harness::IO(), 8, L), RDEOF) << C.NAME;
        EXPECT_EQ(GETLINE(harness::IO(), 8, L), RDEOF) << C.NAME;
        FCLOSE(harness::IO(), 8);
    }
}

TEST(Text, OldFileForWritingIsEmptied)
{
    SCRATCH D;
    D.put("SAVE.TXT", "old contents\n");
    INDIR W(D.DIR);
    ASSERT_EQ(OPENS("save.txt", false, false, true), 0);
    FCLOSE(harness::IO(), 8);
    EXPECT_EQ(D.get("SAVE.TXT"), "");
    // Read-only open leaves it alone.
    D.put("SAVE.TXT", "old contents\n");
    ASSERT_EQ(OPENS("save.txt", false), 0);
    PUTTEXT(harness::IO(), 8, "no", 2);  // not open for writing: nothing happens
    FCLOSE(harness::IO(), 8);
    EXPECT_EQ(D.get("SAVE.TXT"), "old contents\n");
}

TEST(Unformatted, SignatureAndEndByte)
{
    SCRATCH D;
    INDIR W(D.DIR);
    // Created and closed with nothing written: the two bytes 0x4B 0x82.
    ASSERT_EQ(OPENS("EMPTY.FRD", true, true), 0);
    EXPECT_TRUE(FUNFORM(harness::IO(), 8));
    FCLOSE(harness::IO(), 8);
    EXPECT_EQ(D.get("EMPTY.FRD"), "\x4B\x82");

    ASSERT_EQ(OPENS("A.FRD", true, true), 0);
    const unsigned char B[] = {1, 0x82, 3};
    EXPECT_EQ(PUTBYTES(harness::IO(), 8, B, 3), 0);
    FCLOSE(harness::IO(), 8);
    EXPECT_EQ(D.get("A.FRD"), "\x4B\x01\x82\x03\x82");

    // Read back: the signature is consumed; the end byte is data to the reader.
    ASSERT_EQ(OPENS("a.frd", false, true), 0);
    EXPECT_FALSE(FBADSIG(harness::IO(), 8));
    EXPECT_EQ(PUTBYTES(harness::IO(), 8, B, 1), 1);  // opened for reading
    const int WANT[] = {1, 0x82, 3, 0x82, -1, -1};
    for (int X : WANT) EXPECT_EQ(GETBYTE(harness::IO(), 8), X);
    FCLOSE(harness::IO(), 8);
    EXPECT_EQ(D.get("A.FRD"), "\x4B\x01\x82\x03\x82");  // reading adds no end byte

    // Rewriting an old file starts again after a new signature.
    ASSERT_EQ(OPENS("A.frd", false, true, true), 0);
    FCLOSE(harness::IO(), 8);
    EXPECT_EQ(D.get("A.FRD"), "\x4B\x82");
}

TEST(Unformatted, BadSignature)
{
    SCRATCH D;
    D.put("TEXT.FRD", "KX");  // 'K' is 0x4B: a good signature
    D.put("BAD.FRD", "hello");
    D.put("NONE.FRD", "");
    INDIR W(D.DIR);
    ASSERT_EQ(OPENS("TEXT.FRD", false, true), 0);
    EXPECT_FALSE(FBADSIG(harness::IO(), 8));
    EXPECT_EQ(GETBYTE(harness::IO(), 8), 'X');
    for (const char* N : {"BAD.FRD", "NONE.FRD"}) {
        ASSERT_EQ(OPENS(N, false, true), 0) << N;
        EXPECT_TRUE(FBADSIG(harness::IO(), 8)) << N;
        EXPECT_EQ(GETBYTE(harness::IO(), 8), -1) << N;  // every read of it fails
    }
    FCLOSE(harness::IO(), 8);
    EXPECT_EQ(D.get("BAD.FRD"), "hello");
}

TEST(Channels, CloseAllKeepsFiles)
{
    SCRATCH D;
    INDIR W(D.DIR);
    ASSERT_EQ(OPENS("S.TXT", true, false, true, 8), 0);
    ASSERT_EQ(OPENS("M.TXT", true, false, true, 10), 0);
    ASSERT_EQ(OPENS("F.FRD", true, true, true, 9), 0);
    PUTTEXT(harness::IO(), 8, "saved", 5);  // an unended record is kept too
    PUTTEXT(harness::IO(), 10, "mon", 3);
    ENDREC(harness::IO(), 10);
    FCLOSEALL(harness::IO());
    for (int U : {8, 9, 10}) EXPECT_FALSE(FISOPEN(harness::IO(), U));
    EXPECT_EQ(D.get("S.TXT"), "saved");
    EXPECT_EQ(D.get("M.TXT"), "mon\n");
    EXPECT_EQ(D.get("F.FRD"), "\x4B\x82");
}

TEST(Console, LinesAndEndOfInput)
{
    std::string L1, L2, L3;
    harness::CONRES C = harness::CONRUN("first\r\n\nlast", [&] {
        PUTTEXT(harness::IO(), IUCON, "Q? ", 3);
        GETLINE(harness::IO(), IUCON, L1);
        GETLINE(harness::IO(), IUCON, L2);
        GETLINE(harness::IO(), IUCON, L3);
        PUTTEXT(harness::IO(), IUCON, "after", 5);
        ENDREC(harness::IO(), IUCON);
        std::string L4;
        GETLINE(harness::IO(), IUCON, L4);  // nothing left: throws
        PUTTEXT(harness::IO(), IUCON, "never", 5);
    });
    EXPECT_TRUE(C.ENDED);
    EXPECT_EQ(L1, "first");
    EXPECT_EQ(L2, "");
    EXPECT_EQ(L3, "last");
    EXPECT_EQ(C.OUT, "Q? after\n");
}

TEST(Console, Pause)
{
    harness::CONRES C = harness::CONRUN("anything at all\nrest\n", [] {
        PAUSE(harness::IO(), "To lower *, correct the highest low-* data.");
        PAUSE(harness::IO(), "");
    });
    EXPECT_FALSE(C.ENDED);
    EXPECT_EQ(C.OUT, "To lower *, correct the highest low-* data.\n"
                     "Please press <return> to continue.\n"
                     "\nPlease press <return> to continue.\n");
    harness::CONRES E = harness::CONRUN("", [] { PAUSE(harness::IO(), "x"); });
    EXPECT_TRUE(E.ENDED);
}

namespace {
void WRITESOME(Channels& io)
{
    FOPEN(io, 8, "KEPT.TXT", 8, true, false, true);
    PUTTEXT(io, 8, "line", 4);
    ENDREC(io, 8);
    std::string L;
    GETLINE(io, IUCON, L);
    GETLINE(io, IUCON, L);
}
}  // namespace

// The program entry: end of input closes and keeps the files, says why on standard
// error and gives a non-zero status; a normal return gives 0.
TEST(Console, RunProgram)
{
    SCRATCH D;
    INDIR W(D.DIR);
    std::istringstream IN("only one line\n");
    std::ostringstream OUT;
    CONSOLE(harness::IO(), &IN, &OUT);
    testing::internal::CaptureStderr();
    const int ST = RUNPROGRAM(harness::IO(), "EQUIMIX", WRITESOME);
    const std::string ERR = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ST, 1);
    EXPECT_EQ(ERR, "EQUIMIX: end of input; program ended\n");
    EXPECT_FALSE(FISOPEN(harness::IO(), 8));
    EXPECT_EQ(D.get("KEPT.TXT"), "line\n");
    std::istringstream IN2("a\nb\n");
    CONSOLE(harness::IO(), &IN2, &OUT);
    std::remove("KEPT.TXT");
    EXPECT_EQ(RUNPROGRAM(harness::IO(), "SPECKIT", WRITESOME), 0);
    CONSOLE(harness::IO(), nullptr, nullptr);
}

// A write that fails (here at a file-size limit) is reported by FFLUSH, and stays
// reported: a species file cut short must not be taken for a saved one.
TEST(Channels, WriteFailureIsReported)
{
    SCRATCH D;
    INDIR W(D.DIR);
    struct rlimit OLD;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &OLD), 0);
    void (*OLDSIG)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit LIM = OLD;
    LIM.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &LIM), 0);
    const std::string LINE(80, 'x');
    ASSERT_EQ(OPENS("BIG.DAT", true, false, true, 8), 0);
    ASSERT_EQ(OPENS("BIG.FRD", true, true, true, 9), 0);
    EXPECT_EQ(FFLUSH(harness::IO(), 8), 0);
    for (int K = 0; K < 10; ++K) {
        PUTTEXT(harness::IO(), 8, LINE.data(), 80);
        ENDREC(harness::IO(), 8);
    }
    EXPECT_EQ(FFLUSH(harness::IO(), 8), 0);  // 810 bytes: within the limit
    for (int K = 0; K < 10; ++K) {
        PUTTEXT(harness::IO(), 8, LINE.data(), 80);
        ENDREC(harness::IO(), 8);
    }
    const int RC8 = FFLUSH(harness::IO(), 8);
    const unsigned char B[600] = {};
    int RC9 = PUTBYTES(harness::IO(), 9, B, 600);
    RC9 |= PUTBYTES(harness::IO(), 9, B, 600);
    RC9 |= FFLUSH(harness::IO(), 9);
    const int AGAIN = FFLUSH(harness::IO(), 8);
    FCLOSEALL(harness::IO());
    ::setrlimit(RLIMIT_FSIZE, &OLD);
    std::signal(SIGXFSZ, OLDSIG);
    EXPECT_EQ(RC8, 1);
    EXPECT_EQ(AGAIN, 1);
    EXPECT_EQ(RC9, 1);
    EXPECT_EQ(FFLUSH(harness::IO(), 8), 1);  // closed: nothing to push
    EXPECT_EQ(D.get("BIG.FRD").size(), 1000u);  // cut at the limit, no end byte after
}

// Closing reports what the host made of the writes: most of a text file is still in
// the buffer when it is closed, so a full device (here a file-size limit) shows only
// then.  A file within the limit, and a channel not open, close with 0.
TEST(Channels, CloseReportsAFailedWrite)
{
    SCRATCH D;
    INDIR W(D.DIR);
    struct rlimit OLD;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &OLD), 0);
    void (*OLDSIG)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit LIM = OLD;
    LIM.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &LIM), 0);
    const std::string LINE(99, 'x');
    ASSERT_EQ(OPENS("BIG.TXT", true, false, true, 8), 0);
    ASSERT_EQ(OPENS("SMALL.TXT", true, false, true, 10), 0);
    ASSERT_EQ(OPENS("BIG.FRD", true, true, true, 9), 0);
    for (int K = 0; K < 20; ++K) {
        PUTTEXT(harness::IO(), 8, LINE.data(), 99);
        ENDREC(harness::IO(), 8);
    }
    PUTTEXT(harness::IO(), 10, LINE.data(), 99);
    const unsigned char B[999] = {};
    PUTBYTES(harness::IO(), 9, B, 999);  // with the signature: 1000 bytes, no room for the end byte
    const int E8 = FCLOSE(harness::IO(), 8), E10 = FCLOSE(harness::IO(), 10), E9 = FCLOSE(harness::IO(), 9);
    ::setrlimit(RLIMIT_FSIZE, &OLD);
    std::signal(SIGXFSZ, OLDSIG);
    EXPECT_EQ(E8, EFBIG);
    EXPECT_EQ(E10, 0);
    EXPECT_EQ(E9, EFBIG);
    EXPECT_EQ(FCLOSE(harness::IO(), 8), 0);
    EXPECT_EQ(D.get("BIG.TXT").size(), 1000u);
    EXPECT_EQ(D.get("SMALL.TXT"), LINE);
}

// The channel holding a host file, by its identity on the host: another letter case
// or a hard link is the same file; the channel being opened does not count.
TEST(Channels, SameHostFileOnAnotherChannel)
{
    SCRATCH D;
    D.put("OLD.TXT", "x");
    D.put("OTHER.TXT", "y");
    fs::create_hard_link(D.path("OLD.TXT"), D.path("LINK.TXT"));
    INDIR W(D.DIR);
    auto ON = [](const std::string& N, int EXCEPT) { return FOPENED(harness::IO(), N.data(), (int)N.size(), EXCEPT); };
    EXPECT_EQ(ON("OLD.TXT", 10), 0);  // nothing open
    ASSERT_EQ(OPENS("old.txt", false, false, true, 8), 0);
    EXPECT_EQ(ON("OLD.TXT", 10), 8);
    EXPECT_EQ(ON("Old.Txt   ", 10), 8);
    EXPECT_EQ(ON("LINK.TXT", 10), 8);
    EXPECT_EQ(ON("A:\\LINK.TXT", 10), 8);
    EXPECT_EQ(ON("OLD.TXT", 8), 0);  // the channel itself
    EXPECT_EQ(ON("OTHER.TXT", 10), 0);
    EXPECT_EQ(ON("NONE.TXT", 10), 0);
    EXPECT_EQ(ON("", 10), 0);
    FCLOSE(harness::IO(), 8);
    EXPECT_EQ(ON("OLD.TXT", 10), 0);
}

// A name that names no file that can be opened (1) is told apart from a file the
// host refuses to open (2, with its error number).
TEST(Channels, OpenRefusedByTheHost)
{
    SCRATCH D;
    D.put("NOTDIR", "x");
    INDIR W(D.DIR);
    EXPECT_EQ(OPENS("NODIR\\X.TXT", true, false, true), 1);  // a missing directory
    EXPECT_EQ(OPENS("NONE.TXT", false, false, true), 1);     // a missing old file
    EXPECT_EQ(OPENS("NOTDIR", true, false, true), 1);        // a new file that exists
    // A read-only file, where permissions hold (root writes it all the same; the
    // transcript tests run the program as an unprivileged user for this).
    if (::geteuid() != 0) {
        D.put("RO.TXT", "keep");
        fs::permissions(D.path("RO.TXT"), fs::perms::owner_read);
        EXPECT_EQ(OPENS("RO.TXT", false, false, true), 2);
        EXPECT_EQ(harness::IO().operr, EACCES);
        EXPECT_EQ(D.get("RO.TXT"), "keep");
    }
}

namespace {

// A console that takes nothing: every write of its buffer fails.
struct FULLBUF : std::streambuf {
    char BUF[64];
    FULLBUF() { setp(BUF, BUF + sizeof BUF); }
    int overflow(int) override
    {
        errno = ENOSPC;
        return traits_type::eof();
    }
    int sync() override
    {
        if (pbase() == pptr()) return 0;
        errno = ENOSPC;
        return -1;
    }
};

void SAYSOME(Channels& io) { WRITE(io, IUCON, "(' A few words')"); }

void ASKSOME(Channels& io)
{
    WRITE(io, IUCON, "(' A question? '$)");
    std::string L;
    GETLINE(io, IUCON, L);
    WRITE(io, IUCON, "(' never')");
}

void FAILRUN(Channels& io)
{
    io.status = 3;
    SAYSOME(io);
}

void LOSEFILE(Channels& io)
{
    FOPEN(io, 8, "BIG.TXT", 7, true, false, true);
    const std::string LINE(99, 'x');
    for (int K = 0; K < 20; ++K) PUTTEXT(io, 8, LINE.data(), 99);
    std::string L;
    GETLINE(io, IUCON, L);  // the end of input
}

}  // namespace

// The program entry's statuses: the one the program raised at a normal end; 4 when
// the console could not be written, whether a question found it so or only the last
// flush; 4 when a file still open at the end of input was not saved, named on
// standard error before the end-of-input line.
TEST(Console, RunProgramStatuses)
{
    SCRATCH D;
    INDIR W(D.DIR);
    struct CASE {
        const char* WHAT;
        void (*BODY)(Channels&);
        bool FULL;  // the console takes nothing
        int STATUS;
        const char* ERR;
    };
    const CASE CASES[] = {
        {"a run failed", FAILRUN, false, 3, ""},
        {"at a question", ASKSOME, true, 4,
         "EQUIMIX: standard output could not be written (No space left on device); program ended\n"},
        {"at the last flush", SAYSOME, true, 4,
         "EQUIMIX: standard output could not be written (No space left on device); program ended\n"},
        {"a file lost at the end of input", LOSEFILE, false, 4,
         "EQUIMIX: BIG.TXT was not saved: File too large\nEQUIMIX: end of input; program ended\n"},
    };
    struct rlimit OLD;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &OLD), 0);
    void (*OLDSIG)(int) = std::signal(SIGXFSZ, SIG_IGN);
    for (const CASE& C : CASES) {
        std::istringstream IN("answer\n");
        std::ostringstream OK;
        FULLBUF FB;
        std::ostream BAD(&FB);
        if (C.BODY == LOSEFILE) IN.str("");
        CONSOLE(harness::IO(), &IN, C.FULL ? &BAD : static_cast<std::ostream*>(&OK));
        harness::IO().status = 0;
        struct rlimit LIM = OLD;
        LIM.rlim_cur = 1000;
        if (C.BODY == LOSEFILE) {
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &LIM), 0);
        }
        testing::internal::CaptureStderr();
        const int ST = RUNPROGRAM(harness::IO(), "EQUIMIX", C.BODY);
        const std::string ERR = testing::internal::GetCapturedStderr();
        ::setrlimit(RLIMIT_FSIZE, &OLD);
        EXPECT_EQ(ST, C.STATUS) << C.WHAT;
        EXPECT_EQ(ERR, C.ERR) << C.WHAT;
    }
    std::signal(SIGXFSZ, OLDSIG);
    harness::IO().status = 0;
    CONSOLE(harness::IO(), nullptr, nullptr);
}
