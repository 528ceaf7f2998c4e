// thmain.cpp: THMAIN, THERMIN's command line.
//
// Everything is read and every record built, and every value checked, before the
// output is touched.  The records are then written to a new file in the output's
// folder, which is renamed over the output only when every byte of it has been
// written and the file closed: a failure at any point (a full disk, a file-size
// limit) removes that new file alone, so an existing output is replaced whole or
// left exactly as it was, never cut or lost.  The file is written through the
// species-file writer on a numbered channel; its form follows from its name's
// extension as everywhere else (FRD in any case: the fast-read form).  Host paths are
// given on the command line, while the channels take MS-DOS names relative to the
// current directory: the new file is opened by its file name from within its folder.
// The inputs themselves are never overwritten.
//
// The output may be given any host name, but EQUIMIX and SPECKIT open only MS-DOS
// names (a base of at most 8 characters, an extension of at most 3, one dot, none of
// the characters their name check refuses): another name is written with a warning,
// since the file may be renamed afterwards.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fnmatch.h>
#include <fstream>
#include <iomanip>
#include <ostream>
#include <sstream>
#include <system_error>
#include <unistd.h>

#include "common/channel.h"
#include "common/versn.h"
#include "species/spfile.h"
#include "thermin/fields.h"
#include "thermin/thermin.h"

namespace thermin {

namespace {

namespace fs = std::filesystem;

constexpr int IUOUT = 9;  // the channel of the file written, as the manager's

// Bytes on disk of one species record in each form, and what a fast-read file adds
// (its signature byte and its end byte).
constexpr std::uintmax_t NBDAT = 13 * 82;  // 13 lines of 80 columns and CR LF
constexpr std::uintmax_t NBFRD = 546;      // 536 data bytes in five blocks
constexpr std::uintmax_t NBFRD0 = 2;

const char HELP[] =
    "Usage: thermin [options] -i DATA OUTFILE SPECIES[=NAME] ...\n"
    "       thermin --list [PATTERN] -i DATA\n"
    "\n"
    "Read thermochemical polynomials (NASA-Glenn 9-coefficient or CHEMKIN THERMO)\n"
    "and write the named species to a species data file for EQUIMIX and SPECKIT.\n"
    "\n"
    "  OUTFILE            the species data file written; a name whose extension is\n"
    "                     FRD (any case) is written in the unformatted fast-read form,\n"
    "                     any other in the formatted text form.  An existing file of\n"
    "                     that name is replaced, only once the new one is complete.\n"
    "                     EQUIMIX and SPECKIT open MS-DOS names only (a base of up to\n"
    "                     8 characters, an extension of up to 3): another name is\n"
    "                     written with a warning.\n"
    "  SPECIES[=NAME]     a species as named in the data, written in this order; its\n"
    "                     record is named NAME (8 characters at most), or by the data's\n"
    "                     name cut to 8 characters.\n"
    "\n"
    "Options:\n"
    "  -i, --input FILE      the polynomial data (required)\n"
    "  --format nasa|chemkin the form of the data (default: told from its header)\n"
    "  -d, --densities FILE  densities of condensed species: lines \"name density\",\n"
    "                        g/cm3, names as in the data; '#' starts a comment\n"
    "  --density SPECIES=RHO the density (g/cm3) of one condensed species; it takes\n"
    "                        precedence over the table\n"
    "  --pref bar|atm        the reference pressure of the data's entropies\n"
    "                        (default bar); gas entropies are converted to 1 atm\n"
    "  --list [PATTERN]      list the species of the data (name, phase, formula,\n"
    "                        temperature range) whose names match PATTERN, a shell\n"
    "                        pattern matched in any letter case ('*acetylene*',\n"
    "                        'AL*'); all of them without one.  Nothing is written.\n"
    "  -h, --help            this text\n"
    "  --version             the version\n"
    "\n"
    "The tables hold S (cal/(mol K), 1 atm) and H-H(298.15 K) (kcal/mol) at 200 K,\n"
    "298.15 K and 300-6000 K by 100 K.  Grid points outside the data's temperature\n"
    "range are extrapolated at a constant heat capacity and marked so by the record's\n"
    "tabulated range.  A species given twice in the data is taken from its first\n"
    "entry, with a warning.  README.md at the top of the source tree tells more.\n"
    "\n"
    "Exit status: 0 written (or listed); 1 bad data, an unknown species, a value the\n"
    "file cannot hold, a write that failed (an existing file is then left as it was),\n"
    "or nothing listed; 2 bad usage.\n";

struct USAGE {
    std::string MSG;
};

std::string lower(std::string S)
{
    for (char& C : S) C = (char)std::tolower((unsigned char)C);
    return S;
}

std::string shown(double X)
{
    std::ostringstream S;
    S << X;
    return S.str();
}

// Open a host input file, or fail with its name.
void openin(std::ifstream& F, const std::string& PATH, const char* WHAT)
{
    F.open(PATH, std::ios::binary);
    if (!F) throw THFAIL{"cannot read the " + std::string(WHAT) + " " + PATH};
}

// Why the programs' name check refuses the file name BASE (without its folder), or
// "" when they can open it: the rules of the check as it is typed at their prompts.
std::string dosname(const std::string& BASE)
{
    static const char ILLEGAL[] = "*+=[]`\"?/|";
    std::vector<std::string> WHY;
    auto why = [&](const std::string& W) {
        if (std::find(WHY.begin(), WHY.end(), W) == WHY.end()) WHY.push_back(W);
    };
    size_t NBASE = 0, NEXT = 0, NDOT = 0;
    std::string BAD;  // the characters refused, each once
    for (size_t K = 0; K < BASE.size(); ++K) {
        const char C = BASE[K];
        if (C == '.') {
            if (K == 0) why("it begins with a dot");
            else if (NDOT == 1) why("it has a second dot");
            ++NDOT;
        } else if (C == ' ') {
            why("it holds a blank, which ends a name at their prompts");
        } else if (C == ':' || std::strchr(ILLEGAL, C)) {
            if (BAD.find(C) == std::string::npos) BAD += C;
        } else if (NDOT == 0) {
            ++NBASE;
        } else if (NDOT == 1) {
            ++NEXT;  // the extension: up to a second dot
        }
    }
    if (BAD.size() == 1) why("the character " + BAD + " may not appear in a name");
    if (BAD.size() > 1) {
        std::string L;
        for (char C : BAD) L += (L.empty() ? "" : " ") + std::string(1, C);
        why("the characters " + L + " may not appear in a name");
    }
    if (NBASE > 8) why("its base, before the dot, has more than 8 characters");
    if (NEXT > 3) why("its extension has more than 3 characters");
    std::string S;
    for (const std::string& W : WHY) S += (S.empty() ? "" : "; ") + W;
    return S;
}

// The reason of the last failed system call, for a message; "" when none is known.
std::string reason(int ERR) { return ERR ? std::string(" (") + std::strerror(ERR) + ")" : ""; }

// The working directory changed for the life of this object, and put back at its end
// (also when a failure is thrown).
struct INDIR {
    fs::path OLD;
    bool MOVED = false;
    INDIR(const fs::path& DIR, const std::string& PATH)
    {
        OLD = fs::current_path();
        if (DIR.empty()) return;
        std::error_code EC;
        fs::current_path(DIR, EC);
        if (EC) throw THFAIL{"cannot write " + PATH + ": no directory " + DIR.string()};
        MOVED = true;
    }
    INDIR(const INDIR&) = delete;
    INDIR& operator=(const INDIR&) = delete;
    ~INDIR()
    {
        std::error_code EC;
        if (MOVED) fs::current_path(OLD, EC);
    }
};

// The new file, removed unless it was renamed over the output.
struct NEWFILE {
    fs::path P;  // relative to the working directory at THMAIN's call
    ~NEWFILE()
    {
        std::error_code EC;
        if (!P.empty()) fs::remove(P, EC);
    }
};

// Write RECS as the species file PATH (a host path) in the form UNF.  INPUTS: the
// files read, which the output must not be.
void writeout(common::Channels& io, const std::string& PATH, bool UNF,
              const std::vector<species::SPREC>& RECS, const std::vector<std::string>& INPUTS)
{
    fs::path P(PATH);
    std::error_code EC;
    for (const std::string& X : INPUTS)
        if (fs::equivalent(P, fs::path(X), EC))
            throw THFAIL{"the output " + PATH + " is one of the input files"};
    const std::string BASE = P.filename().string();
    const bool SAFE = !BASE.empty() && BASE != "." && BASE != ".." &&
                      BASE.find('\\') == std::string::npos && BASE.front() != ' ' &&
                      BASE.back() != ' ' && !(BASE.size() >= 2 && BASE[1] == ':');
    if (!SAFE) throw THFAIL{"cannot use " + PATH + " as the name of a species data file"};

    // The file replaced: the output itself, or the file a link of that name points
    // to (the link stays as it is).
    bool OLD = false;
    if (fs::exists(fs::symlink_status(P, EC))) {
        if (!fs::is_regular_file(P, EC)) throw THFAIL{"cannot write " + PATH + ": not a regular file"};
        if (fs::is_symlink(fs::symlink_status(P, EC))) {
            P = fs::canonical(P, EC);
            if (EC) throw THFAIL{"cannot write " + PATH + reason(EC.value())};
        }
        OLD = true;
    }
    const fs::path DIR = P.parent_path();
    const std::string FNAME = P.filename().string();

    // The new file, in the same folder, under a name of its own.
    NEWFILE TMP;
    bool BAD = false;
    int ERR = 0;
    {
        INDIR W(DIR, PATH);
        // The channels match names in any case: never replace another file.
        if (!OLD && common::FEXIST(FNAME.c_str(), (int)FNAME.size()))
            throw THFAIL{"cannot write " + PATH + ": a file of that name in another letter case exists"};
        std::string T;
        for (int K = 0;; ++K) {
            T = ".thermin-" + std::to_string((long)::getpid()) + "-" + std::to_string(K) + ".tmp";
            if (common::FEXIST(T.c_str(), (int)T.size())) {
                if (K < 100) continue;
                throw THFAIL{"cannot write " + PATH + ": no free name for a new file in its folder"};
            }
            errno = 0;
            if (common::FOPEN(io, IUOUT, T.c_str(), (int)T.size(), true, UNF, true) != 0)
                throw THFAIL{"cannot write " + PATH + ": cannot create a new file in its folder" +
                             reason(errno)};
            break;
        }
        TMP.P = DIR / T;
        for (const species::SPREC& R : RECS) {
            errno = 0;
            if (species::SPWRITE(io, IUOUT, R) != 0) {
                BAD = true;
                ERR = errno;
                break;
            }
        }
        errno = 0;
        common::FCLOSE(io, IUOUT);
        if (!BAD) ERR = errno;
    }
    // The close reports nothing, and a fast-read file gets its end byte there: the
    // size of the file tells whether every byte reached it.
    const std::uintmax_t WANT = UNF ? NBFRD0 + NBFRD * RECS.size() : NBDAT * RECS.size();
    if (!BAD && fs::file_size(TMP.P, EC) != WANT) BAD = true;
    if (BAD)
        throw THFAIL{"writing " + PATH + " failed" + reason(ERR) + "; " +
                     (OLD ? PATH + " is left as it was" : std::string("nothing is written"))};

    // The file replaced keeps its permissions.
    if (OLD) fs::permissions(TMP.P, fs::status(P, EC).permissions(), EC);
    fs::rename(TMP.P, P, EC);
    if (EC)
        throw THFAIL{"cannot replace " + PATH + reason(EC.value()) + "; it is left as it was"};
    TMP.P.clear();
}

std::string range(const species::SPREC& R)
{
    std::ostringstream S;
    S << species::TGRID(R.SPILOW) << "-" << species::TGRID(R.SPIHI) << " K";
    return S.str();
}

// The formula of a species of the data: each symbol in its usual case with its count
// (omitted when 1), in the data's order; the electron as the charge ("N2+"), or "e-"
// for the electron itself.
std::string formula(const THSPEC& S)
{
    std::string F;
    double NE = 0.0;  // electrons
    for (const auto& A : S.ATOMS) {
        std::string SYM = lower(A.first);
        if (SYM == "e" || SYM == "e-") {
            NE += A.second;
            continue;
        }
        SYM[0] = (char)std::toupper((unsigned char)SYM[0]);
        F += SYM;
        if (A.second != 1.0) F += shown(A.second);
    }
    if (F.empty()) return NE == 1.0 ? "e-" : NE == 0.0 ? "-" : "e-" + shown(NE);
    if (NE != 0.0) F += (NE < 0.0 ? "+" : "-") + (std::fabs(NE) == 1.0 ? "" : shown(std::fabs(NE)));
    return F;
}

// The species of the data whose names match PATTERN in any letter case.
int list(const THDATA& D, const std::string& PATTERN, std::ostream& OUT, std::ostream& ERR)
{
    int N = 0;
    for (size_t K = 0; K < D.SPECS.size(); ++K) {
        const THSPEC& S = D.SPECS[K];
        if (!PATTERN.empty() && ::fnmatch(lower(PATTERN).c_str(), lower(S.NAME).c_str(), 0) != 0)
            continue;
        ++N;
        OUT << std::left << std::setw(18) << S.NAME << "  " << std::setw(9)
            << (S.COND ? "condensed" : "gas") << "  " << std::setw(12) << formula(S) << "  ";
        if (S.INTS.empty()) OUT << "no intervals";
        else OUT << shown(S.INTS.front().TLO) << "-" << shown(S.INTS.back().THI) << " K";
        for (size_t J = 0; J < K; ++J)
            if (D.SPECS[J].NAME == S.NAME) {
                OUT << "  (given again: line " << D.SPECS[J].LINE << " is used)";
                break;
            }
        OUT << "\n";
    }
    if (N == 0) {
        ERR << "thermin: no species of " << D.FILE << " matches " << PATTERN << "\n";
        return 1;
    }
    return 0;
}

// The hint of an unknown species NAME: the names of the data that differ from it in
// case only, then those that contain it (in any case).
std::string hint(const THDATA& D, const std::string& NAME)
{
    constexpr size_t MAXHINT = 12;
    std::vector<std::string> CASE, PART;
    const std::string L = lower(NAME);
    for (const THSPEC& X : D.SPECS) {
        const std::string XL = lower(X.NAME);
        if (XL.find(L) == std::string::npos) continue;
        std::vector<std::string>& V = XL == L ? CASE : PART;
        if (std::find(V.begin(), V.end(), X.NAME) == V.end()) V.push_back(X.NAME);
    }
    std::string H;
    if (!CASE.empty()) {
        H += "; names differing in case:";
        for (const std::string& X : CASE) H += " " + X;
    }
    if (!PART.empty()) {
        H += "; names containing it:";
        for (size_t K = 0; K < PART.size() && K < MAXHINT; ++K) H += " " + PART[K];
        if (PART.size() > MAXHINT)
            H += " ... (" + std::to_string(PART.size()) + " in all: thermin --list '*" + NAME +
                 "*' -i " + D.FILE + " lists them)";
    }
    return H;
}

}  // namespace

int THMAIN(const std::vector<std::string>& ARGS, std::ostream& OUT, std::ostream& ERR)
{
    try {
        std::string INPUT, DENSF, FORM, OUTF;
        double PREF = PBAR;
        bool LIST = false, HAVEPREF = false;
        std::vector<std::pair<std::string, double>> RHOS;  // --density
        std::vector<std::string> POS;                      // OUTFILE, SPECIES[=NAME] / PATTERN
        bool OPTEND = false;
        for (size_t K = 0; K < ARGS.size(); ++K) {
            std::string A = ARGS[K], VAL;
            bool HASVAL = false;
            if (!OPTEND && A.rfind("--", 0) == 0 && A.size() > 2) {
                const size_t EQ = A.find('=');
                if (EQ != std::string::npos) {
                    VAL = A.substr(EQ + 1);
                    A = A.substr(0, EQ);
                    HASVAL = true;
                }
            }
            auto value = [&]() {
                if (HASVAL) return VAL;
                if (K + 1 >= ARGS.size()) throw USAGE{"option " + A + " needs a value"};
                return ARGS[++K];
            };
            if (OPTEND || A.empty() || A[0] != '-' || A == "-") {
                POS.push_back(A);
            } else if (A == "--") {
                OPTEND = true;
            } else if (A == "-h" || A == "--help") {
                OUT << HELP;
                return 0;
            } else if (A == "--version") {
                std::string V = common::VERSN;
                V.erase(V.find_last_not_of(' ') + 1);
                OUT << "THERMIN " << V << "\n";
                return 0;
            } else if (A == "--list") {
                LIST = true;
                if (HASVAL) POS.push_back(VAL);
            } else if (A == "-i" || A == "--input") {
                INPUT = value();
            } else if (A == "-d" || A == "--densities") {
                DENSF = value();
            } else if (A == "--format") {
                FORM = lower(value());
                if (FORM != "nasa" && FORM != "chemkin")
                    throw USAGE{"--format takes nasa or chemkin, not " + FORM};
            } else if (A == "--pref") {
                const std::string P = lower(value());
                if (P == "bar") PREF = PBAR;
                else if (P == "atm") PREF = PATM;
                else throw USAGE{"--pref takes bar or atm, not " + P};
                HAVEPREF = true;
            } else if (A == "--density") {
                const std::string V = value();
                const size_t EQ = V.rfind('=');
                double X;
                if (EQ == std::string::npos || EQ == 0 || !NUMFLD(V.substr(EQ + 1), X, false) ||
                    !(X > 0.0))
                    throw USAGE{"--density takes SPECIES=RHO with RHO > 0 (g/cm3), not " + V};
                RHOS.push_back({V.substr(0, EQ), X});
            } else {
                throw USAGE{"unknown option " + A};
            }
        }
        if (INPUT.empty()) throw USAGE{"no polynomial data given (-i FILE)"};
        if (LIST) {
            if (POS.size() > 1) throw USAGE{"--list takes one PATTERN, not " + POS[1] + " too"};
            if (!DENSF.empty() || !RHOS.empty() || HAVEPREF)
                throw USAGE{"--list takes only a PATTERN, -i and --format"};
        } else {
            if (POS.empty()) throw USAGE{"no output file given"};
            if (POS.size() == 1) throw USAGE{"no species given"};
        }

        // The data.
        THDATA D;
        {
            std::ifstream F;
            openin(F, INPUT, "polynomial data");
            char C = FORM == "nasa" ? 'n' : FORM == "chemkin" ? 'c' : THFORM(F);
            if (C == 0)
                throw THFAIL{INPUT + ": neither NASA-Glenn nor CHEMKIN THERMO data "
                                     "(give --format nasa or --format chemkin)"};
            F.clear();
            F.seekg(0);
            if (C == 'n') RDNASA(F, INPUT, D);
            else RDCHEM(F, INPUT, D);
        }
        if (LIST) return list(D, POS.empty() ? std::string() : POS[0], OUT, ERR);
        DENTAB DT;
        if (!DENSF.empty()) {
            std::ifstream F;
            openin(F, DENSF, "densities table");
            RDDENS(F, DENSF, DT);
            for (const std::string& W : DT.WARN) ERR << "thermin: warning: " << W << "\n";
        }

        // The records, in the order named.
        OUTF = POS[0];
        const std::string EXT = lower(fs::path(OUTF).extension().string());
        const bool UNF = EXT == ".frd";
        std::vector<species::SPREC> RECS;
        std::vector<bool> USEDRO(RHOS.size(), false);
        for (size_t KS = 1; KS < POS.size(); ++KS) {
            const std::string& ARG = POS[KS];
            const size_t EQ = ARG.find('=');
            const std::string NAME = ARG.substr(0, EQ);
            THOPT OPT;
            if (EQ != std::string::npos) {
                OPT.NAME = ARG.substr(EQ + 1);
                if (OPT.NAME.empty()) throw USAGE{"an empty new name in " + ARG};
            }
            OPT.PREF = PREF;
            OPT.TEXT = !UNF;
            // The first entry of the name; a later one is warned of.
            const THSPEC* SP = nullptr;
            for (const THSPEC& X : D.SPECS) {
                if (X.NAME != NAME) continue;
                if (!SP) SP = &X;
                else
                    ERR << "thermin: warning: " << INPUT << ":" << X.LINE << ": " << NAME
                        << " is given again; its first entry, on line " << SP->LINE << ", is used\n";
            }
            if (!SP)
                throw THFAIL{"unknown species " + NAME + " (not in " + INPUT + ")" + hint(D, NAME)};
            for (size_t K = 0; K < RHOS.size(); ++K)
                if (RHOS[K].first == NAME) {
                    OPT.HAVERO = true;
                    OPT.DENS = RHOS[K].second;
                    USEDRO[K] = true;
                }
            species::SPREC R;
            MKREC(*SP, OPT, DT, R);
            for (const species::SPREC& Q : RECS)
                if (Q.SPNAME == R.SPNAME)
                    throw THFAIL{"two species named " + R.SPNAME.trimmed() +
                                 " in the output (rename one with SPECIES=NAME)"};
            RECS.push_back(R);
        }
        for (size_t K = 0; K < RHOS.size(); ++K)
            if (!USEDRO[K]) throw USAGE{"--density for " + RHOS[K].first + ", which is not written"};

        // The file.
        std::vector<std::string> INPUTS{INPUT};
        if (!DENSF.empty()) INPUTS.push_back(DENSF);
        const std::string WHY = dosname(fs::path(OUTF).filename().string());
        common::Channels io;
        writeout(io, OUTF, UNF, RECS, INPUTS);
        if (!WHY.empty())
            ERR << "thermin: warning: EQUIMIX and SPECKIT cannot open the name "
                << fs::path(OUTF).filename().string() << " (" << WHY
                << "); it is written all the same: rename it to use it there\n";
        for (const species::SPREC& R : RECS)
            OUT << std::left << std::setw(8) << R.SPNAME.trimmed() << "  "
                << (species::ISGAS(R) ? "gas      " : "condensed") << "  tabulated " << range(R)
                << "\n";
        OUT << RECS.size() << " species written to " << OUTF
            << (UNF ? " (unformatted fast-read form)" : " (formatted text form)") << "\n";
        return 0;
    } catch (const USAGE& U) {
        ERR << "thermin: " << U.MSG << "\n(thermin --help shows the usage)\n";
        return 2;
    } catch (const THFAIL& F) {
        ERR << "thermin: " << F.MSG << "\n";
        return 1;
    }
}

}  // namespace thermin
