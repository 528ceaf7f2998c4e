// channel.h: numbered channels mapped onto host files, and the console.
//
// Channel 0 is the console (standard input and output, or streams a test installs).
// Other channels are files opened by name, formatted (text records) or unformatted
// (a byte stream).  Names are MS-DOS names as the name check accepts them: '\'
// separates directories; a drive prefix and a leading '\' are dropped, so every
// name is relative to the current directory; an existing file or directory matches
// in any letter case, the exact spelling first; a new file is refused when any entry
// has its name in any case, and is created with the name as typed.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

#include "common/text.h"

namespace common {

constexpr int IUCON = 0;    // the console
constexpr int MAXUNIT = 99; // file channels 1..99

struct Channels;

// The formatter's memory of the last specification written on a program's channels
// (format.cpp): its text and its parse.
struct FMTMEMO;
struct FMTMEMOFREE {
    void operator()(FMTMEMO* M) const;
};

// The existence check and open of a file name; each program installs its own variant.
using OPNFILFN = void (*)(Channels& io, int IUNIT, FNAME32& FNAME, int& ISTAT, int& IUNF);

// The console and the numbered channels of one program, with what its console
// dialogue remembers for the program's whole life (the two hint counters and the
// program's variant of the file open).  The program owns one and passes it to every
// routine that reads or writes; a test makes a fresh one.
struct Channels {
    struct file {
        std::FILE* f = nullptr;
        bool unf = false;     // unformatted (byte stream)
        bool wr = false;      // opened for writing
        bool badsig = false;  // unformatted, read, and its first byte was not the signature
        bool crlf = false;    // text records end with CR LF
        bool atend = false;   // a Ctrl-Z or the end has been met
        bool werr = false;    // a write has failed ...
        int werrno = 0;       // ... with this system error number (the first failure)
        std::string host;     // the host file opened, for the identity test and messages
        std::unique_ptr<char[]> buf;  // the buffer of a file written (freed after its close)
    };
    std::istream* in = nullptr;   // the console: null is standard input ...
    std::ostream* out = nullptr;  // ... and standard output
    file unit[MAXUNIT + 1];       // channels 1..MAXUNIT; [0] unused
    std::int16_t nhint = 0;       // YESNO: explicit "n" answers since the last <return>
    std::int16_t npath = 0;       // GETFIL: calls so far
    OPNFILFN opnfil = nullptr;    // the program's file open; null: the plain one
    int operr = 0;                // system error number of the last open the host refused
    int status = 0;               // exit status of a normal end; the program raises it as
                                  // its session goes (EQUIMIX: 3 a run failed, 4 a file
                                  // could not be written)
    std::unique_ptr<FMTMEMO, FMTMEMOFREE> fmtmemo;  // made by the first WRITE

    Channels() = default;
    Channels(const Channels&) = delete;
    Channels& operator=(const Channels&) = delete;
    ~Channels();  // closes every file still open, keeping it as written
};

// Thrown by a console read when standard input has ended.  The program's entry
// catches it, closes every open file and exits with a non-zero status.
struct ENDINPUT {};

// Thrown by a console write that the host refused (standard output closed, a full
// device): nothing the dialogue says reaches the user any more.  The program's entry
// catches it, says so on standard error and exits with status 4.
struct ENDOUTPUT {
    int ERRNO = 0;  // the system's error number
};

// Console streams (tests install their own; null restores standard input/output).
void CONSOLE(Channels& io, std::istream* IN, std::ostream* OUT);

// Host file of an MS-DOS name (trailing blanks are padding); "" when the name names
// nothing (blank, "A:", "\").  Existing entries are matched in any letter case.
std::string host_path(const char* NAME, int LEN);

// Does a file of this name exist (in any letter case)?
bool FEXIST(const char* NAME, int LEN);

// Open NAME on UNIT.  NEWFILE: create it (refused when it exists in any case);
// otherwise it must exist.  FORWRITE: an existing file is emptied, as writing
// replaces its contents.  UNFORMATTED: a byte stream; a new or rewritten file gets
// the signature byte 0x4B, one opened for reading must start with it (else every
// read of it fails).  Returns 0 when open; 1 when the name names no file that can be
// opened so (it names nothing, a directory is missing, a new one exists, an old one
// does not, or is not a file); 2 when the host refused to open it (no permission, a
// read-only or full device), with its error number in io.operr.
int FOPEN(Channels& io, int UNIT, const char* NAME, int LEN, bool NEWFILE, bool UNFORMATTED, bool FORWRITE);

// Open an existing host file, by its host path as it is, for reading on UNIT (the
// batch program takes any path it is given; the dialogues never call it).  Returns 0
// when open, 1 when it cannot be opened.
int fopen_host(Channels& io, int UNIT, const std::string& PATH, bool UNFORMATTED);

// Close UNIT (an unformatted file written gets its end byte 0x82).  Returns 0 when
// everything written on it reached the host file (or nothing was written), else the
// system's error number of the first write, flush or close that failed: such a file
// was not saved whole.  CLOSEALL at program end or at end of input keeps every file
// as written so far.
int FCLOSE(Channels& io, int UNIT);
void FCLOSEALL(Channels& io);
// The channel other than EXCEPT on which the host file of NAME is open (the same
// file, by identity on the host, whatever name or letter case opened it), or 0.
int FOPENED(Channels& io, const char* NAME, int LEN, int EXCEPT);
bool FISOPEN(Channels& io, int UNIT);
bool FUNFORM(Channels& io, int UNIT);    // opened unformatted
bool FBADSIG(Channels& io, int UNIT);    // unformatted, read, and its first byte was not 0x4B
void FCRLF(Channels& io, int UNIT, bool ON);  // end this channel's text records with CR LF

// Text records.  PUTTEXT adds to the current record; ENDREC ends it.
void PUTTEXT(Channels& io, int UNIT, const char* S, int N);
void ENDREC(Channels& io, int UNIT);
// One line without its line end (CR LF or LF); a Ctrl-Z ends a file.  Returns RDOK
// or RDEOF (files); the console throws ENDINPUT at its end.
int GETLINE(Channels& io, int UNIT, std::string& LINE);

// Push what has been written on UNIT to the host file: 0, or 1 when this or any
// earlier write on it failed (a full disk, a file-size limit).
int FFLUSH(Channels& io, int UNIT);

// Bytes of an unformatted channel.
int GETBYTE(Channels& io, int UNIT);                                  // 0..255, or -1 at the end
int GETBYTES(Channels& io, int UNIT, unsigned char* B, int N);        // N bytes into B: the count read
int PUTBYTES(Channels& io, int UNIT, const unsigned char* B, int N);  // 0 written, 1 failed

// The program entry: run BODY on the program's channels; a normal return closes every
// file and gives the exit status io.status (0 unless the program raised it).  At the
// end of console input (ENDINPUT) every open file is closed and kept as written so
// far, one line "PROG: end of input; program ended" goes to standard error, and the
// status is 1.  A console write that fails (ENDOUTPUT) ends the program the same way
// with "PROG: standard output could not be written (REASON); program ended" and
// status 4.  A file still open at the end whose writing failed is named on standard
// error ("PROG: FILE was not saved: REASON") and the status is 4, as it is whenever
// io.status is 4.  A file-size limit of the host is taken as a full device (its
// signal is ignored), so that the write fails and is reported like any other.
//   main() { common::Channels io; return common::RUNPROGRAM(io, "EQUIMIX", BODY); }
int RUNPROGRAM(Channels& io, const char* PROG, const std::function<void(Channels& io)>& BODY);

// A pause: TEXT on a line of its own, then "Please press <return> to continue.",
// then one line is read, whatever it holds.
void PAUSE(Channels& io, const char* TEXT);

}  // namespace common
