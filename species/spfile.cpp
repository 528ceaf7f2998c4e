// spfile.cpp: reading and writing one species record in either file form.
//
// Formatted (.DAT): the 13 lines of a record are written and read with one format
// specification; the solver's reader skips the reference columns 9-18.  A record
// that starts but does not finish (the file ends inside it, or a line cannot be read)
// is a read error: the records before it stand, the partial one is not counted.
//
// Unformatted (.FRD): a logical record is a run of blocks, each a length byte L, the
// data bytes and L again.  L = 0x81 marks a full block of 128 bytes that the record
// continues after; L <= 0x80 is the record's last block with L bytes; L = 0x82 where a
// record would start is the end of the file.  The reader takes the 536 bytes of a
// species record from the blocks in order and then skips whatever blocks of the
// record are left, so that the next read starts at the next record.  Every other byte
// sequence (a length above 0x82, a record shorter than 536 bytes, a file that ends
// inside a block or where the end byte should be, a first byte other than the
// signature) is a read error.  Numbers are little-endian: IEEE binary32 reals,
// 16-bit two's-complement integers, assembled byte by byte so that the file does not
// depend on the host's layout.
#include "species/spfile.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "common/channel.h"
#include "common/format.h"

namespace species {

namespace {

// The writer's and the manager's specification, and the solver's (reference skipped).
constexpr char FMTREC[] = "(A,2X,A,F10.5,F10.3,I2,F8.3,6(I3,A),I2,12(/10F8.3))";
constexpr char FMTEQU[] = "(A,10X,F10.5,F10.3,I2,F8.3, 6(I3,A),I2,12(/10F8.3))";

constexpr int BLKMAX = 128;   // data bytes in one block
constexpr int LCONT = 0x81;   // length byte of a full block that the record continues after
constexpr int LEND = 0x82;    // end of the file where a record would start
constexpr int RECLEN = 536;   // data bytes of a species record

// ------------------------------------------------------------ record <-> 536 bytes

struct PACK {
    unsigned char B[RECLEN];
    int N = 0;
    void text(const char* S, int L) { std::memcpy(B + N, S, (size_t)L); N += L; }
    void i16(int16_t V)
    {
        const uint16_t U = (uint16_t)V;
        B[N++] = (unsigned char)(U & 0xFF);
        B[N++] = (unsigned char)(U >> 8);
    }
    void f32(float V)
    {
        uint32_t U;
        std::memcpy(&U, &V, 4);
        for (int K = 0; K < 4; ++K) B[N++] = (unsigned char)((U >> (8 * K)) & 0xFF);
    }
};

struct UNPACK {
    const unsigned char* B;
    int N = 0;
    void text(char* S, int L) { std::memcpy(S, B + N, (size_t)L); N += L; }
    int16_t i16()
    {
        const uint16_t U = (uint16_t)(B[N] | (B[N + 1] << 8));
        N += 2;
        return (int16_t)U;
    }
    float f32()
    {
        uint32_t U = 0;
        for (int K = 0; K < 4; ++K) U |= (uint32_t)B[N + K] << (8 * K);
        N += 4;
        float V;
        std::memcpy(&V, &U, 4);
        return V;
    }
};

void pack_record(const SPREC& R, PACK& P)
{
    P.text(R.SPNAME.C, 8);
    P.text(R.SPREF.C, 8);
    P.f32(R.SPWMOL);
    P.f32(R.SPHFOR);
    P.i16(R.SPILOW);
    P.f32(R.SPDENS);
    for (int I = 1; I <= NSLOT; ++I) {
        P.i16(R.SPNAT(I));
        P.text(R.SPSYM(I).C, 2);
    }
    P.i16(R.SPIHI);
    for (int J = 1; J <= NGRID; ++J) P.f32(R.SPS0(J));
    for (int J = 1; J <= NGRID; ++J) P.f32(R.SPDH(J));
}

void unpack_record(const unsigned char* B, SPREC& R, bool KEEPREF)
{
    UNPACK U{B};
    U.text(R.SPNAME.C, 8);
    common::NAME8 SCRREF;  // the solver reads the reference into scratch and drops it
    U.text(SCRREF.C, 8);
    if (KEEPREF) R.SPREF = SCRREF;
    else R.SPREF.blank();
    R.SPWMOL = U.f32();
    R.SPHFOR = U.f32();
    R.SPILOW = U.i16();
    R.SPDENS = U.f32();
    for (int I = 1; I <= NSLOT; ++I) {
        R.SPNAT(I) = U.i16();
        U.text(R.SPSYM(I).C, 2);
    }
    R.SPIHI = U.i16();
    for (int J = 1; J <= NGRID; ++J) R.SPS0(J) = U.f32();
    for (int J = 1; J <= NGRID; ++J) R.SPDH(J) = U.f32();
}

// ------------------------------------------------------------ blocks

// Write the N bytes B as one logical record.
int put_block(common::Channels& io, int UNIT, const unsigned char* B, int N)
{
    unsigned char BLK[BLKMAX + 2];
    int NBUF = 0;  // bytes collected in the block buffer BLK[1..]
    for (int K = 0; K < N; ++K) {
        // 2. A byte for a full buffer: the buffer goes out first, as a continued block.
        if (NBUF == BLKMAX) {
            BLK[0] = BLK[BLKMAX + 1] = (unsigned char)LCONT;
            if (common::PUTBYTES(io, UNIT, BLK, BLKMAX + 2) != 0) return 1;
            NBUF = 0;
        }
        BLK[1 + NBUF++] = B[K];  // 1.
    }
    // 3. The last block: its length at both ends (0..128).
    BLK[0] = BLK[NBUF + 1] = (unsigned char)NBUF;
    return common::PUTBYTES(io, UNIT, BLK, NBUF + 2);
}

// The reader of one logical record, block by block.
struct BLKIN {
    common::Channels& io;
    int UNIT;
    unsigned char BUF[BLKMAX] = {};
    int N = 0;          // data bytes of the current block
    int POS = 0;        // bytes of it taken
    bool LAST = false;  // the current block is the record's last

    // 1., 2. The next block: RDOK, RDEOF (the end byte), RDERR.
    int NEXT()
    {
        const int L = common::GETBYTE(io, UNIT);
        if (L < 0) return common::RDERR;  // the file ends where a length byte belongs
        if (L == LEND) return common::RDEOF;
        if (L > LEND) return common::RDERR;
        LAST = L != LCONT;
        N = LAST ? L : BLKMAX;
        POS = 0;
        if (common::GETBYTES(io, UNIT, BUF, N) != N) return common::RDERR;
        // The trailing length byte must be there; its value is not compared.
        return common::GETBYTE(io, UNIT) < 0 ? common::RDERR : common::RDOK;
    }

    // 3. The next data byte of the record, continuing in its next block.
    bool GET(unsigned char& B)
    {
        while (POS == N) {
            if (LAST) return false;  // the record is shorter than its items
            if (NEXT() != common::RDOK) return false;
        }
        B = BUF[POS++];
        return true;
    }

    // 4. Skip the blocks of the record that are left, through its last block.
    bool SKIP()
    {
        while (!LAST)
            if (NEXT() != common::RDOK) return false;
        return true;
    }
};

int read_fast(common::Channels& io, int UNIT, SPREC& R, bool KEEPREF)
{
    // A file that did not start with the signature is not of this form at all.
    if (common::FBADSIG(io, UNIT)) return common::RDERR;
    BLKIN IN{io, UNIT};
    const int RC = IN.NEXT();
    if (RC != common::RDOK) return RC;  // the end byte, or no readable block
    unsigned char B[RECLEN];
    for (int K = 0; K < RECLEN; ++K)
        if (!IN.GET(B[K])) return common::RDERR;
    if (!IN.SKIP()) return common::RDERR;
    unpack_record(B, R, KEEPREF);
    return common::RDOK;
}

// ------------------------------------------------------------ formatted

// The lines of one record, counted, so that the end of the file inside a record is
// told from the end before it.
struct LINES {
    int UNIT;
    int NL = 0;           // lines delivered
    bool BAD = false;     // the channel could not be read at all
    bool BLANKS = true;   // every line delivered so far is blank
    bool END = false;     // the end of the file was met
};

int read_text(common::Channels& io, int UNIT, SPREC& R, bool KEEPREF)
{
    common::RLIST L;
    L.a(R.SPNAME);
    if (KEEPREF) L.a(R.SPREF);
    L.f(R.SPWMOL).f(R.SPHFOR).h(R.SPILOW).f(R.SPDENS);
    for (int I = 1; I <= NSLOT; ++I) L.h(R.SPNAT(I)).a(R.SPSYM(I));
    L.h(R.SPIHI);
    L.fs(R.SPS0.data(), NGRID).fs(R.SPDH.data(), NGRID);
    if (!KEEPREF) R.SPREF.blank();

    LINES S{UNIT};
    LINES* P = &S;  // one pointer, so the line source is held without allocation
    const common::LINESRC SRC = [&io, P](std::string& LINE) {
        const int RC = common::GETLINE(io, P->UNIT, LINE);
        if (RC == common::RDOK) {
            ++P->NL;
            if (LINE.find_first_not_of(' ') != std::string::npos) P->BLANKS = false;
            return common::RDOK;
        }
        if (RC != common::RDEOF) P->BAD = true;
        P->END = true;
        return common::RDEOF;
    };
    const int RC = KEEPREF ? common::READF(SRC, FMTREC, L) : common::READF(SRC, FMTEQU, L);
    if (S.BAD) return common::RDERR;
    if (RC == common::RDOK) return common::RDOK;
    // The end met where a record would start, or after nothing but blank lines (an
    // editor's empty line at the end of a file is no damaged species), is the normal
    // end of the file.
    if (S.END && (S.NL == 0 || S.BLANKS)) return common::RDEOF;
    return common::RDERR;  // a partial record, or a line that cannot be read
}

// Does every number of R fit its field of the text form?  Each value is edited with
// the descriptor of its field; asterisks, or a value that is not finite, do not.
bool fits_text(const SPREC& R)
{
    auto fits = [](common::FMTSPEC F, const common::FLIST& L) {
        return common::FMTSTR(F, L).find_first_of("*NnIi") == std::string::npos;
    };
    if (!fits("(F10.5)", common::FLIST().r(R.SPWMOL)) || !fits("(F10.3)", common::FLIST().r(R.SPHFOR)) ||
        !fits("(I2)", common::FLIST().i(R.SPILOW)) || !fits("(F8.3)", common::FLIST().r(R.SPDENS)) ||
        !fits("(I2)", common::FLIST().i(R.SPIHI)))
        return false;
    for (int I = 1; I <= NSLOT; ++I)
        if (!fits("(I3)", common::FLIST().i(R.SPNAT(I)))) return false;
    for (int J = 1; J <= NGRID; ++J)
        if (!fits("(F8.3)", common::FLIST().r(R.SPS0(J))) || !fits("(F8.3)", common::FLIST().r(R.SPDH(J))))
            return false;
    return true;
}

}  // namespace

int SPREAD(common::Channels& io, int UNIT, SPREC& R, bool KEEPREF)
{
    if (!common::FISOPEN(io, UNIT)) return common::RDERR;
    return common::FUNFORM(io, UNIT) ? read_fast(io, UNIT, R, KEEPREF) : read_text(io, UNIT, R, KEEPREF);
}

int SPWRITE(common::Channels& io, int UNIT, const SPREC& R)
{
    if (!common::FISOPEN(io, UNIT)) return 1;
    if (common::FUNFORM(io, UNIT)) {
        PACK P;
        pack_record(R, P);
        if (put_block(io, UNIT, P.B, P.N) != 0) return 1;
        return common::FFLUSH(io, UNIT);
    }
    // A value that its field cannot hold would be written as asterisks (or as NaN)
    // and the record could not be read back: such a record is not written at all, and
    // the write is reported as failed.
    if (!fits_text(R)) return 1;
    common::FCRLF(io, UNIT, true);  // the text form's lines end with CR LF
    common::FLIST L;
    L.a(R.SPNAME).a(R.SPREF).r(R.SPWMOL).r(R.SPHFOR).i(R.SPILOW).r(R.SPDENS);
    for (int I = 1; I <= NSLOT; ++I) L.i(R.SPNAT(I)).a(R.SPSYM(I));
    L.i(R.SPIHI);
    L.rs(R.SPS0.data(), NGRID).rs(R.SPDH.data(), NGRID);
    common::WRITE(io, UNIT, FMTREC, L);
    // Each record goes to the file at once, so that a write that fails (a full disk)
    // is reported for the record that did not fit instead of passing for a saved file.
    return common::FFLUSH(io, UNIT);
}

}  // namespace species
