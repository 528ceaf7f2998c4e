// thmain.cpp: THMAIN, THERMIN's command line.
//
// Everything is read and every record built before the output is opened, so that a
// failure leaves no output file behind (and an existing one untouched).  The output
// is written through the species-file writer on a numbered channel; its form follows
// from its name's extension as everywhere else (FRD in any case: the fast-read form).
// Host paths are given on the command line, while the channels take MS-DOS names
// relative to the current directory: the output is opened by its file name from
// within its directory.  An existing output file is replaced, as a command-line
// user who names an output expects; the inputs themselves are never overwritten.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <ostream>
#include <sstream>
#include <system_error>

#include "common/channel.h"
#include "species/spfile.h"
#include "thermin/fields.h"
#include "thermin/thermin.h"

namespace thermin {

namespace {

namespace fs = std::filesystem;

constexpr int IUOUT = 9;  // the channel of the file written, as the manager's

const char HELP[] =
    "Usage: thermin [options] -i DATA OUTFILE SPECIES[=NAME] ...\n"
    "\n"
    "Read thermochemical polynomials (NASA-Glenn 9-coefficient or CHEMKIN THERMO)\n"
    "and write the named species to a species data file for EQUIMIX and SPECKIT.\n"
    "\n"
    "  OUTFILE            the species data file written; a name whose extension is\n"
    "                     FRD (any case) is written in the unformatted fast-read form,\n"
    "                     any other in the formatted text form.  An existing file of\n"
    "                     that name is replaced.\n"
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
    "  -h, --help            this text\n"
    "\n"
    "The tables hold S (cal/(mol K), 1 atm) and H-H(298.15 K) (kcal/mol) at 200 K,\n"
    "298.15 K and 300-6000 K by 100 K.  Grid points outside the data's temperature\n"
    "range are extrapolated at a constant heat capacity and marked so by the record's\n"
    "tabulated range.  Exit status: 0 written; 1 bad data or species; 2 bad usage.\n";

struct USAGE {
    std::string MSG;
};

std::string lower(std::string S)
{
    for (char& C : S) C = (char)std::tolower((unsigned char)C);
    return S;
}

// Open a host input file, or fail with its name.
void openin(std::ifstream& F, const std::string& PATH, const char* WHAT)
{
    F.open(PATH, std::ios::binary);
    if (!F) throw THFAIL{"cannot read the " + std::string(WHAT) + " " + PATH};
}

// Open the host path PATH for writing on UNIT (UNF: the fast-read form).
void openout(common::Channels& io, const std::string& PATH, bool UNF, const std::vector<std::string>& INPUTS)
{
    const fs::path P(PATH);
    std::error_code EC;
    for (const std::string& X : INPUTS)
        if (fs::equivalent(P, fs::path(X), EC))
            throw THFAIL{"the output " + PATH + " is one of the input files"};
    const std::string BASE = P.filename().string();
    const bool SAFE = !BASE.empty() && BASE != "." && BASE != ".." &&
                      BASE.find('\\') == std::string::npos && BASE.front() != ' ' &&
                      BASE.back() != ' ' && !(BASE.size() >= 2 && BASE[1] == ':');
    if (!SAFE) throw THFAIL{"cannot use " + PATH + " as the name of a species data file"};
    const fs::path DIR = P.parent_path();
    const fs::path OLD = fs::current_path();
    if (!DIR.empty()) {
        fs::current_path(DIR, EC);
        if (EC) throw THFAIL{"cannot write " + PATH + ": no directory " + DIR.string()};
    }
    int RC;
    std::string WHY;
    if (fs::exists(fs::symlink_status(BASE, EC))) {
        if (!fs::is_regular_file(BASE, EC)) WHY = ": not a regular file";
        RC = WHY.empty() ? common::FOPEN(io, IUOUT, BASE.c_str(), (int)BASE.size(), false, UNF, true) : 1;
    } else if (common::FEXIST(BASE.c_str(), (int)BASE.size())) {
        RC = 1;  // the channels match names in any case: never replace another file
        WHY = ": a file of that name in another letter case exists";
    } else {
        RC = common::FOPEN(io, IUOUT, BASE.c_str(), (int)BASE.size(), true, UNF, true);
    }
    fs::current_path(OLD, EC);
    if (RC != 0) throw THFAIL{"cannot write " + PATH + WHY};
}

std::string range(const species::SPREC& R)
{
    std::ostringstream S;
    S << species::TGRID(R.SPILOW) << "-" << species::TGRID(R.SPIHI) << " K";
    return S.str();
}

}  // namespace

int THMAIN(const std::vector<std::string>& ARGS, std::ostream& OUT, std::ostream& ERR)
{
    try {
        std::string INPUT, DENSF, FORM, OUTF;
        double PREF = PBAR;
        std::vector<std::pair<std::string, double>> RHOS;  // --density
        std::vector<std::string> SPECS;                    // SPECIES[=NAME]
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
                if (OUTF.empty()) OUTF = A;
                else SPECS.push_back(A);
            } else if (A == "--") {
                OPTEND = true;
            } else if (A == "-h" || A == "--help") {
                OUT << HELP;
                return 0;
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
        if (OUTF.empty()) throw USAGE{"no output file given"};
        if (SPECS.empty()) throw USAGE{"no species given"};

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
        DENTAB DT;
        if (!DENSF.empty()) {
            std::ifstream F;
            openin(F, DENSF, "densities table");
            RDDENS(F, DENSF, DT);
        }

        // The records, in the order named.
        const std::string EXT = lower(fs::path(OUTF).extension().string());
        const bool UNF = EXT == ".frd";
        std::vector<species::SPREC> RECS;
        std::vector<bool> USEDRO(RHOS.size(), false);
        for (const std::string& ARG : SPECS) {
            const size_t EQ = ARG.find('=');
            const std::string NAME = ARG.substr(0, EQ);
            THOPT OPT;
            if (EQ != std::string::npos) {
                OPT.NAME = ARG.substr(EQ + 1);
                if (OPT.NAME.empty()) throw USAGE{"an empty new name in " + ARG};
            }
            OPT.PREF = PREF;
            OPT.TEXT = !UNF;
            const THSPEC* SP = nullptr;
            for (const THSPEC& X : D.SPECS)
                if (X.NAME == NAME) {
                    SP = &X;
                    break;
                }
            if (!SP) {
                std::string HINT;
                for (const THSPEC& X : D.SPECS)
                    if (lower(X.NAME) == lower(NAME)) HINT += " " + X.NAME;
                throw THFAIL{"unknown species " + NAME + " (not in " + INPUT + ")" +
                             (HINT.empty() ? "" : "; names differing in case:" + HINT)};
            }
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
        common::Channels io;
        openout(io, OUTF, UNF, INPUTS);
        bool BAD = false;
        for (const species::SPREC& R : RECS) BAD = BAD || species::SPWRITE(io, IUOUT, R) != 0;
        common::FCLOSE(io, IUOUT);
        if (BAD) {
            std::error_code EC;
            fs::remove(OUTF, EC);
            throw THFAIL{"writing " + OUTF + " failed; nothing is kept"};
        }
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
