// table.cpp: the table run, a matrix of (P,T) cases, one row of 10-character
// columns per case on the console and, when asked, in a text file for LOTUS 123.
//   table_run  the questions and the cases (the driver's end of run follows it)
//   TABTPL  the console template that names the columns
//   TABHED  heading lines 1-4 of the file: labels in quotes, which LOTUS reads as
//           labels, each 10 characters wide, so every number lands under its label
//   LOTHLP  how to load the file in LOTUS 123
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <emmintrin.h>

#include "common/channel.h"
#include "common/dialog.h"
#include "common/format.h"
#include "common/units.h"
#include "solver/dialogue/dialogue.h"
#include "solver/engine/engine.h"

namespace dialogue {

using common::FLIST;
using common::WRITE;
using common::YESNO;

// The request that follows a failure the user should report (also the driver's).
void failure_request(common::Channels& io)
{
    WRITE(io, common::IUCON, "(/' Run with EQUIMIX version ',A)", FLIST().a(VERSN, 16));
    WRITE(io, common::IUCON, "(/' Please rerun the problem to get the', ' full MONITOR output, and send the'/ "
                         "' monitor output to the author.  Help', ' us improve your EQUIMIX!'/)");
}

namespace {

// One row: T, p (atm), molal mass, V, U, H, S, the sound speed and the mixture mol
// fractions, edited into ROW.  The same text goes to the console, after an empty
// line, and to the file, so it is edited once.
void table_row(common::Channels& io, const STATE& S, double PATM, std::string& ROW)
{
    const double HEAD[8] = {S.T, PATM, S.WM, S.V, S.U, S.H, S.S, S.CSOUND};
    FLIST L;
    L.reals(HEAD, 8).reals(&S.XMIX(1), S.NS);
    common::FMTSTR(io, ROW, "(F10.2,F10.6,F10.4,1PE10.3,3(E10.2), 0PF10.1,100(1PE10.3))", L);
}

// One case, at S.T and S.P: the (T,P) run from a fresh estimate, then the sound
// speed.  Returns the run's code (0 solved); the sound speed's failure is no failure
// of the case (CSOUND is then 0).  The code starts at 0: a failed sound speed of the
// case before leaves its code in S.IERR, which a frozen evaluation (that sets no
// code when it succeeds) would otherwise report as this case's failure.
int solve_case(STATE& S)
{
    S.IERR = 0;
    engine::SPROP(S, engine::emode::FRESH);
    if (S.IERR != 0) return S.IERR;
    // The sound speed's evaluations leave the composition of the last of them, at
    // (T, 0.995 P): the row and its warnings show the case's own.  Without the sound
    // speed GSOUND evaluates nothing, and there is nothing to keep.
    if (S.KSOUND != 0) {
        const engine::COMPOSITION CASE = S;
        engine::GSOUND(S);
        static_cast<engine::COMPOSITION&>(S) = CASE;
    } else {
        engine::GSOUND(S);
    }
    return 0;
}

// The row of a solved case and its warnings, on the console after an empty line,
// and in the table file.  W holds the case's T and mols (the warnings read them).
void write_case(common::Channels& io, const RunLoop& D, const std::string& ROW, const STATE& W)
{
    const int CON = common::IUCON;
    common::ENDREC(io, CON);
    common::WRITETEXT(io, CON, ROW);
    WARNEX(io, W, CON);
    if (D.KSAVE != 0) {
        common::WRITETEXT(io, IUSAV, ROW);
        WARNEX(io, W, IUSAV);
    }
}

// The end of the table at a failed case (its code IERR in S, T and P in S): the
// message.
void case_failed(common::Channels& io, const STATE& S, double PATM)
{
    const int CON = common::IUCON;
    session_failed(io, EXIT_RUNFAILED);
    if (S.IERR == engine::ierr::POPULATIONS) {
        WRITE(io, CON, "(/'  IMPOSSIBLE populations; try again.'/)");
        return;
    }
    WRITE(io, CON, "(/' The calculation FAILED for T =', F8.2,'   P =',1PE12.4,' atm.'/)",
          FLIST().r(S.T).r(PATM));
    failure_request(io);
}

// The cases one after the other in S, from case FROM (0-based, pressures outer).
void cases_in_turn(common::Channels& io, const RunLoop& D, STATE& S, int FROM = 0)
{
    std::string ROW;
    for (int I = FROM / D.NTT + 1; I <= D.NPT; ++I) {
        const double PATM = (double)D.PTAB(I);
        S.P = common::ATM * PATM;
        for (int J = I == FROM / D.NTT + 1 ? FROM % D.NTT + 1 : 1; J <= D.NTT; ++J) {
            S.T = (double)D.TTAB(J);
            if (solve_case(S) != 0) {
                case_failed(io, S, PATM);
                return;
            }
            table_row(io, S, PATM, ROW);
            write_case(io, D, ROW, S);
        }
    }
}

// A stream buffer that appends to a string: the console of a worker, where the
// engine's monitor would write (it writes nothing at level 0, the only level at
// which the cases run on workers; whatever it wrote would still be written in turn,
// before the row).
struct STRINGBUF : std::streambuf {
    std::string TEXT;
    int overflow(int C) override
    {
        if (C != traits_type::eof()) TEXT.push_back((char)C);
        return traits_type::not_eof(C);
    }
    std::streamsize xsputn(const char* P, std::streamsize N) override
    {
        TEXT.append(P, (size_t)N);
        return N;
    }
};

// The cases on worker threads, written in turn by the calling thread.
//
// Each worker solves in a copy of the state of its own (the engine keeps no data
// outside the state, and a case solved from a fresh estimate does not depend on the
// cases the state solved before) and edits the row with channels of its own (their
// format memo).  The cases are claimed one at a time, in order, at most WINDOW ahead
// of the last one written, so that what waits to be written stays small: per case
// its row, its code, and for the warnings its T and which species have mols.  After
// a failed case no worker claims another one; the cases before it are all claimed,
// so their rows are written, and the cases claimed after it are dropped.  The
// calling thread's state then becomes what the cases in turn leave: that of the
// worker that solved the last case, or the failed case solved again after the case
// before it.
//
// The counters and the slots' case numbers are atomic: a worker claims a case by one
// increment, and the writer finds a case solved by one load.  A case is written every
// few microseconds, so the writer waits for the next one a few microseconds before it
// sleeps (a sleep and its wake-up cost about as much as the writing of a row).
class CASEPOOL {
public:
    static constexpr int WINDOW = 64;

    CASEPOOL(const RunLoop& D, const STATE& S, int NWORK) : D_(D), NCASES_(D.NPT * D.NTT), LIMIT_(NCASES_)
    {
        WORK_.reserve((size_t)NWORK);
        for (int W = 0; W < NWORK; ++W) {
            auto X = std::make_unique<WORKER>(S);
            X->S.IO = &X->IO;
            X->S.MONOUT = common::IUCON;
            common::CONSOLE(X->IO, &X->NOIN, &X->CON);
            WORK_.push_back(std::move(X));
        }
        // Threads that cannot be had leave the cases to those that could.
        for (int W = 0; W < NWORK; ++W) {
            try {
                WORK_[(size_t)W]->T = std::thread(&CASEPOOL::work, this, W);
            } catch (const std::system_error&) {
                break;
            }
        }
    }
    CASEPOOL(const CASEPOOL&) = delete;
    CASEPOOL& operator=(const CASEPOOL&) = delete;
    ~CASEPOOL() { stop(); }

    // At least one worker runs.
    bool running() const { return !WORK_.empty() && WORK_[0]->T.joinable(); }

    // Write the cases in turn; S becomes the state the cases leave.
    void write(common::Channels& io, STATE& S)
    {
        // The warnings read the state's T and mols; this copy gets each case's.
        const auto WX = std::make_unique<STATE>(S);
        for (int K = 0; K < NCASES_; ++K) {
            SLOT& C = SLOTS_[K % WINDOW];
            await(C.CASE, K);
            if (C.IERR == THROWN) {
                stop();
                std::rethrow_exception(C.EXC);
            }
            if (C.IERR != 0) {
                // A failed case leaves in the state some of what the case before it
                // left (the masses of its last evaluation): the case before is solved
                // again here, then the table goes on in turn from the failed case,
                // as the cases in turn end it.
                stop();
                if (K > 0) {
                    S.P = common::ATM * (double)D_.PTAB((K - 1) / D_.NTT + 1);
                    S.T = (double)D_.TTAB((K - 1) % D_.NTT + 1);
                    solve_case(S);
                }
                cases_in_turn(io, D_, S, K);
                return;
            }
            if (K == NCASES_ - 1) {
                // The last case: the state its worker leaves is the table's.
                stop();
                common::Channels* IO = S.IO;
                const int MONOUT = S.MONOUT;
                S = WORK_[(size_t)C.WORKER]->S;
                S.IO = IO;
                S.MONOUT = MONOUT;
            }
            if (!C.MON.empty()) common::WRITETEXT(io, S.MONOUT, C.MON);
            WX->T = C.T;
            for (int J = 1; J <= S.NS; ++J) WX->MOLS(J) = (C.PRESENT >> (J - 1) & 1u) != 0 ? 1.0 : 0.0;
            write_case(io, D_, C.ROW, *WX);
            // The slot is free, and the window moves on.
            C.CASE.store(-1, std::memory_order_relaxed);
            DONE_.store(K + 1, std::memory_order_release);
            DONE_.notify_all();
        }
    }

private:
    struct WORKER {
        STATE S;                 // the worker's own state ...
        common::Channels IO;     // ... channels (a format memo) ...
        STRINGBUF BUF;           // ... and console, which nothing can be read from
        std::ostream CON{&BUF};
        std::istream NOIN{nullptr};
        std::thread T;
        explicit WORKER(const STATE& S0) : S(S0) {}
    };
    // A case solved, waiting to be written.
    static constexpr int THROWN = -1;  // IERR: the worker met an exception (EXC)
    struct SLOT {
        std::atomic<int> CASE{-1};  // the case (0-based, pressures outer); -1 free
        int IERR = 0;               // its code (0 solved)
        int WORKER = 0;             // the worker that solved it
        double T = 0.0;             // the state's T and the species with mols (bit J-1)
        std::uint32_t PRESENT = 0;
        std::string ROW;            // the row
        std::string MON;            // what the engine wrote on the console
        std::exception_ptr EXC;
    };
    static_assert(engine::MAXS <= 32, "the species with mols are bits of one word");

    // Until A holds V: a short spin, then sleeps until it changes.
    static void await(const std::atomic<int>& A, int V)
    {
        int X = A.load(std::memory_order_acquire);
        if (X == V) return;
        const auto END = std::chrono::steady_clock::now() + std::chrono::microseconds(20);
        for (int N = 1; X != V; ++N) {
            _mm_pause();
            X = A.load(std::memory_order_acquire);
            if (N % 64 == 0 && std::chrono::steady_clock::now() > END) break;
        }
        while (X != V) {
            A.wait(X, std::memory_order_acquire);
            X = A.load(std::memory_order_acquire);
        }
    }

    void work(int W)
    {
        WORKER& X = *WORK_[(size_t)W];
        for (;;) {
            const int K = NEXT_.fetch_add(1, std::memory_order_relaxed);
            if (K >= LIMIT_.load(std::memory_order_acquire)) return;
            // The window: the slot of case K is free when case K - WINDOW is written.
            for (int DONE = DONE_.load(std::memory_order_acquire); K >= DONE + WINDOW;
                 DONE = DONE_.load(std::memory_order_acquire))
                DONE_.wait(DONE, std::memory_order_acquire);
            if (STOP_.load(std::memory_order_acquire)) return;
            SLOT& C = SLOTS_[K % WINDOW];
            C.WORKER = W;
            try {
                STATE& S = X.S;
                const double PATM = (double)D_.PTAB(K / D_.NTT + 1);
                S.P = common::ATM * PATM;
                S.T = (double)D_.TTAB(K % D_.NTT + 1);
                C.IERR = solve_case(S);
                C.MON.swap(X.BUF.TEXT);
                X.BUF.TEXT.clear();
                if (C.IERR == 0) {
                    table_row(X.IO, S, PATM, C.ROW);
                    C.T = S.T;
                    std::uint32_t B = 0;
                    for (int J = 1; J <= S.NS; ++J)
                        if (S.MOLS(J) != 0.0) B |= 1u << (J - 1);
                    C.PRESENT = B;
                }
            } catch (...) {
                C.IERR = THROWN;
                C.EXC = std::current_exception();
            }
            // No case after a failed one is claimed.
            if (C.IERR != 0) {
                int L = LIMIT_.load(std::memory_order_relaxed);
                while (K + 1 < L && !LIMIT_.compare_exchange_weak(L, K + 1, std::memory_order_release)) {
                }
            }
            const int FAILED = C.IERR;
            C.CASE.store(K, std::memory_order_release);
            C.CASE.notify_one();
            if (FAILED != 0) return;
        }
    }

    // Every worker told to stop, and joined.  The window is opened wide, so that a
    // worker waiting for it wakes and sees the stop.
    void stop()
    {
        STOP_.store(true, std::memory_order_release);
        DONE_.store(NCASES_ + WINDOW, std::memory_order_release);
        DONE_.notify_all();
        for (auto& X : WORK_)
            if (X->T.joinable()) X->T.join();
    }

    const RunLoop& D_;
    const int NCASES_;
    std::vector<std::unique_ptr<WORKER>> WORK_;
    SLOT SLOTS_[WINDOW];
    std::atomic<int> NEXT_{0};     // the next case to claim ...
    std::atomic<int> LIMIT_;       // ... below this one (a failed case + 1)
    std::atomic<int> DONE_{0};     // the cases written
    std::atomic<bool> STOP_{false};
};

// The cases of the table: on worker threads when they are many and nothing can
// speak during a case, else in turn.
void table_cases(common::Channels& io, RunLoop& D, STATE& S, int WORKERS)
{
    // The monitor writes during the cases, and a typed species' values are asked on
    // the console: in turn.
    bool QUIET = S.MONLEV == 0;
    for (int J = 1; J <= S.NS; ++J)
        if (S.IFILE(J) < 0) QUIET = false;
    const int NCASES = D.NPT * D.NTT;
    int NWORK = WORKERS;
    if (WORKERS == TABLE_AUTO) {
        // A worker costs about three cases more than the cases it solves (its start,
        // its first case without the engine's memos, its end): one per 12 cases, and
        // fewer than 64 cases are solved in turn.  Four workers take the 40 x 40
        // table nearly as fast as six or eight, with a third less memory for their
        // states and stacks, and leave a shared machine's other cores alone.
        const unsigned HC = std::thread::hardware_concurrency();
        NWORK = std::min({(int)std::min(HC, 4u), NCASES / 12});
        if (NCASES < 64 || NWORK < 2) NWORK = 0;
    }
    if (!QUIET || NWORK <= 0 || NCASES < 1) {
        cases_in_turn(io, D, S);
        return;
    }
    CASEPOOL POOL(D, S, NWORK);
    if (!POOL.running()) {
        cases_in_turn(io, D, S);
        return;
    }
    POOL.write(io, S);
}

}  // namespace

// table_run: every pressure (outer) at every temperature (inner), each a (T,P) run
// from a fresh estimate.  The first failure ends the table; the rows written so far
// stay.  D.KSAVE becomes 2 when the rows go to the file D.SAVNAM (open on IUSAV), else 0.
void table_run(common::Channels& io, RunLoop& D, STATE& S, int WORKERS)
{
    const int CON = common::IUCON;
    // 1. Sound speed.
    WRITE(io, CON, "(/' Your table can include the sound speed,', ' but the tabulation takes longer.')");
    S.KSOUND = YESNO(io, "Do you want the SOUND SPEED?") ? 1 : 0;
    // 2. The table file.
    WRITE(io, CON, "(/' You can SAVE your tabular output in a file and', ' plot it later.  If you'/ "
               "' will use LOTUS 123, save as <name>.PRN'/)");
    D.KSAVE = 0;
    if (YESNO(io, "Do you want to SAVE the data in a file?")) {
        int IUNF = 0;
        common::GETFIL(io, IUSAV, D.SAVNAM, 0, IUNF);
        D.KSAVE = 2;
    }
    // 3. Last chance.
    WRITE(io, CON, "(/' Ready to run and display your table of cases.')");
    if (YESNO(io, "Do you want to ABORT this run?")) return;
    // 4-5.
    MONSET(io, D, S);
    PRTON(io);
    LSTPOP(io, S, CON);
    TABTPL(io, S, CON);
    if (D.KSAVE != 0) TABHED(io, S, IUSAV);
    // 6. No later run may reuse a composition of the table; every case is a (T,P) run.
    D.LNA = 0;
    D.KLAST = 0;
    S.MODEI = engine::modei::TP;
    // 7. The cases.
    table_cases(io, D, S, WORKERS);
}

// TABTPL: the column labels as they stand over the console rows; the species
// columns carry the species names.
void TABTPL(common::Channels& io, const STATE& S, int UNIT)
{
    FLIST L;
    for (int J = 1; J <= S.NS; ++J) L.a(S.SNAME(J));
    WRITE(io, UNIT, "(/' Template for EQUIMIX data output:'// "
                "' The mixture mol fractions are given where names appear.'// "
                "' |T, K     |P, atm   |m, g/mol |V, m3/kg |', "
                "'U, J/kg  |H, J/kg  |S, J/kgK |c,m/s   |', 50(7('|',A8,1X),'|',A8,'|'))",
          L);
    if (S.KFROZ != engine::kfroz::EQUILIBRIUM) WRITE(io, UNIT, "(/' These runs were made with frozen mol fractions.'/)");
}

// TABHED: lines 1-4 of the table file.  Each group of the label lines ends with the
// opening quote of its next repetition, so lines 2 and 4 end with one extra quote.
void TABHED(common::Channels& io, const STATE& S, int UNIT)
{
    FLIST L;
    for (int I = 1; I <= S.NA; ++I) L.a(S.ANAME(I)).r(S.A(I));
    WRITE(io, UNIT, "(' \"EQUIMIX\"'/ ' \"Atoms: \"',100('\"',A2,' mols=\"',1PE10.3,'\";       \"'))", L);
    if (S.KFROZ == engine::kfroz::EQUILIBRIUM)
        WRITE(io, UNIT, "(' \"       \"',7('\"        \"'), '\" mixture\"\"   mol  \"\"fraction\"')");
    else
        WRITE(io, UNIT, "(' \"       \"',7('\"        \"'), '\" frozen \"\" mixture\"\"   mol  \"\"fraction\"')");
    FLIST N;
    for (int J = 1; J <= S.NS; ++J) N.a(S.SNAME(J));
    WRITE(io, UNIT, "( ' \"   T, K\"\"  P, atm\"\"m, g/mol\"\"V, m3/kg\"', "
                "'\" U, J/kg\"\" H, J/kg\"\"S, J/kgK\"\" c, m/s \"', 100('\"',A8,'\"'))",
          N);
}

// LOTHLP: loading the table file in LOTUS 123.
void LOTHLP(common::Channels& io)
{
    WRITE(io, common::IUCON,
          "(/' The headings are in quotes so that the', ' file can be read by LOTUS 123.'/ "
          "' The columns are all 10 characters wide.'// "
          "' Here is how you get your tabulated data into', ' LOTUS 123;'// "
          "'   1.  Set up 10 character columns by LOTUS commands:'/ "
          "'          Worksheet, Global, Column-width, 10'// "
          "'   2.  Set up for 3-digit floating point display by', ' LOTUS commands:'/ "
          "'          Worksheet, Global, Format, Scientific, 2'// "
          "'   3.  Fetch the file <name.PRN> by LOTUS commands:'/ "
          "'          File, Import, Numbers, <name>'//)");
}

}  // namespace dialogue
