#!/usr/bin/python3
"""Species-file mutants through the loading dialogue of EQUIMIX.

    tools/spmutate.py [--budget S] [--seed N] [--jobs N] [--out DIR] SPLOAD FILE...

(--seed: the random mutants and the order of all; by default drawn from the commit
being tested, so that successive submissions try different mutants first.)

SPLOAD is the program tools/spload.cpp builds (the loading dialogue on one file,
then the table it loaded); each FILE a species file of either form (.DAT
formatted, .FRD fast-read), the sample files of data/ by default in run-tests.

From each file the mutants are: cuts at every line or block boundary (and inside
lines and blocks), byte flips, TABs, NUL and Ctrl-Z bytes put in or over a byte,
long lines, lines lost or doubled, line ends without CR, numeric fields replaced by
NaN, Inf and values beyond the range, and (fast-read) block length bytes set to
every kind of value, NaN and Inf stored over a value, extreme integers.

Each mutant is loaded by the dialogue and read by the reference reader of this
script, which follows the two file forms as the readers promise them: the
formatted form with its fixed columns and numeric fields (blanks count as nothing,
a typed decimal point overrides the implied one, an exponent E, D or Q or a sign
alone; anything else makes the field unreadable); the fast-read form with its
signature byte, its length-byte blocks and its little-endian values.  The
dialogue must then either have loaded exactly the values the reference reads (bit
for bit), or have refused the file with the read-error text where the reference
finds data it cannot read (or with the too-many-atoms text).  Anything else is a
fault: a value silently changed, a readable file refused, an unreadable one
taken, a crash or a sanitizer report.  Faults are written to the output folder
and the exit status is 1.

A NUL byte is a character like any other: one in a number field makes the field
unreadable (a number never ends at a NUL), one in a name or an atom symbol is a
character of it.
"""
import argparse
import functools
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor
from fractions import Fraction

from mutate import default_seed  # the seed of the commit tested, as the dialogue harness takes it

MAXS, MAXA, NGRID = 20, 8, 60
READERR = b'Error reading file.'
TOOMANY = b'Your file has too many atoms.'
SANITIZER = (b'AddressSanitizer', b'UndefinedBehaviorSanitizer', b'LeakSanitizer',
             b'runtime error:')


class ReadError(Exception):
    pass


# --------------------------------------------------------------------------
# Numbers as the readers take them.

FLT_TOP = Fraction(2 ** 24 * 2 - 1, 2 ** 24) * 2 ** 127   # (2 - 2^-24) 2^127: rounds to Inf


def f32bits(x):
    return struct.unpack('<I', struct.pack('<f', x))[0]


def bits_value(b):
    return Fraction(struct.unpack('<f', struct.pack('<I', b))[0])


def nearest_f32(neg, v):
    """The bits of the single-precision value nearest to the exact value v >= 0
    (ties to even); None when it rounds beyond the largest (an overflow)."""
    if v >= FLT_TOP:
        return None
    if v == 0:
        return 0x80000000 if neg else 0
    c = f32bits(float(v)) if float(v) < 3.4e38 else 0x7f7fffff
    best = None
    for b in (c - 1, c, c + 1):
        if b < 0 or b > 0x7f7fffff:
            continue
        d = abs(bits_value(b) - v)
        if best is None or d < best[0] or (d == best[0] and b % 2 == 0):
            best = (d, b)
    b = best[1]
    return b | 0x80000000 if neg else b


@functools.lru_cache(maxsize=None)
def realfield(f, d):
    """A numeric field of Fw.d: the bits of its single-precision value."""
    c = bytes(ch for ch in f if ch != 0x20)
    i, n = 0, len(c)
    neg = False
    if i < n and c[i] in b'+-':
        neg = c[i] == 0x2d
        i += 1
    m, frac, point = b'', 0, False
    while i < n:
        if 0x30 <= c[i] <= 0x39:
            m += c[i:i + 1]
            if point:
                frac += 1
        elif c[i] == 0x2e and not point:
            point = True
        else:
            break
        i += 1
    exp, hasexp = 0, False
    if i < n and chr(c[i]).upper() in 'EDQ+-':
        hasexp = True
        if c[i] not in b'+-':
            i += 1
        eneg = False
        if i < n and c[i] in b'+-':
            eneg = c[i] == 0x2d
            i += 1
        if not (i < n and 0x30 <= c[i] <= 0x39):
            raise ReadError('exponent')
        while i < n and 0x30 <= c[i] <= 0x39:
            if exp < 100000:
                exp = exp * 10 + c[i] - 0x30
            i += 1
        if eneg:
            exp = -exp
    if i != n:
        raise ReadError('character %r in a number' % c[i:i + 1])
    if not m and hasexp:
        raise ReadError('exponent without digits')
    e10 = exp - (frac if point else d)
    if not m:
        m, e10 = b'0', 0
    mi = int(m)
    if mi == 0:
        v = Fraction(0)
    elif e10 + len(m) > 60:
        v = FLT_TOP
    elif e10 + len(m) < -60:
        v = Fraction(0)
    else:
        v = Fraction(mi) * Fraction(10) ** e10
    b = nearest_f32(neg, v)
    if b is None:
        raise ReadError('beyond the range')
    return b


def intfield(f):
    neg = sign = digits = False
    x = 0
    for ch in f:
        if ch == 0x20:
            continue
        if ch in b'+-' and not sign and not digits:
            sign, neg = True, ch == 0x2d
            continue
        if not 0x30 <= ch <= 0x39:
            raise ReadError('character in an integer')
        digits = True
        x = x * 10 + ch - 0x30
    if sign and not digits:
        raise ReadError('sign alone')
    return -x if neg else x


# --------------------------------------------------------------------------
# The formatted form.

def dat_lines(data):
    k = data.find(b'\x1a')
    if k >= 0:
        data = data[:k]
    parts = data.split(b'\n')
    if parts and parts[-1] == b'':
        parts.pop()
    return [p[:-1] if p.endswith(b'\r') else p for p in parts]


def dat_record(lines):
    """One record from 13 lines, as EQUIMIX's format specification reads it."""
    def col(line, a, b):
        return (line + b' ' * 80)[a:b]
    l1 = lines[0]
    r = dict(name=col(l1, 0, 8))
    r['wmol'] = realfield(col(l1, 18, 28), 5)
    r['hfor'] = realfield(col(l1, 28, 38), 3)
    r['ilow'] = intfield(col(l1, 38, 40))
    r['dens'] = realfield(col(l1, 40, 48), 3)
    r['slots'] = []
    for s in range(6):
        a = 48 + 5 * s
        n = intfield(col(l1, a, a + 3))
        r['slots'].append((n, col(l1, a + 3, a + 5)))
    r['ihi'] = intfield(col(l1, 78, 80))
    vals = []
    for ln in lines[1:13]:
        for k in range(10):
            vals.append(realfield(col(ln, 8 * k, 8 * k + 8), 3))
    r['s0'], r['dh'] = vals[:60], vals[60:]
    return r


def dat_reader(data):
    lines = dat_lines(data)
    i = 0
    while True:
        if i >= len(lines):
            yield None  # the end of the file
            return
        rest = lines[i:i + 13]
        if len(rest) < 13:
            # The end inside a record: normal only after nothing but blank lines.
            if all(ln.strip(b' ') == b'' for ln in rest):
                yield None
                return
            # (a field that cannot be read before the end fails the same way)
            raise ReadError('the file ends inside a record')
        yield dat_record(rest)
        i += 13


# --------------------------------------------------------------------------
# The fast-read form.

def frd_reader(data):
    if not data or data[0] != 0x4B:
        raise ReadError('no signature byte')
    pos = [1]

    def byte():
        if pos[0] >= len(data):
            return -1
        b = data[pos[0]]
        pos[0] += 1
        return b

    def block():
        L = byte()
        if L < 0:
            raise ReadError('the file ends where a length byte belongs')
        if L == 0x82:
            return None
        if L > 0x82:
            raise ReadError('length byte 0x%02x' % L)
        last = L != 0x81
        n = L if last else 128
        if pos[0] + n + 1 > len(data):
            raise ReadError('the file ends inside a block')
        b = data[pos[0]:pos[0] + n]
        pos[0] += n + 1
        return b, last

    while True:
        blk = block()
        if blk is None:
            yield None
            return
        rec, last = blk
        while len(rec) < 536:
            if last:
                raise ReadError('a record shorter than its items')
            blk = block()
            if blk is None:
                raise ReadError('the end byte inside a record')
            rec, last = rec + blk[0], blk[1]
        while not last:
            blk = block()
            if blk is None:
                raise ReadError('the end byte inside a record')
            last = blk[1]
        f = lambda o: struct.unpack_from('<I', rec, o)[0]
        h = lambda o: struct.unpack_from('<h', rec, o)[0]
        r = dict(name=rec[0:8], wmol=f(16), hfor=f(20), ilow=h(24), dens=f(26))
        r['slots'] = [(h(30 + 4 * s), rec[32 + 4 * s:34 + 4 * s]) for s in range(6)]
        r['ihi'] = h(54)
        r['s0'] = [f(56 + 4 * j) for j in range(60)]
        r['dh'] = [f(296 + 4 * j) for j in range(60)]
        yield r


def expected(data, frd):
    """What the loading dialogue must show for this file: ('LOADED', table) or
    ('REFUSED', the text it must print)."""
    fns, syms, table = 0, [], []
    reader = frd_reader(data) if frd else dat_reader(data)
    try:
        while fns < MAXS:
            r = next(reader)
            if r is None:
                break
            fns += 1
            nat = {}
            for n, sym in r['slots']:
                if n == 0:
                    continue
                if sym not in syms:
                    if len(syms) == MAXA:
                        return 'REFUSED', TOOMANY, 'a ninth atom type'
                    syms.append(sym)
                nat[syms.index(sym)] = n
            table.append((r, nat))
    except ReadError as e:
        return 'REFUSED', READERR, str(e)
    lines = ['FNS %d FNA %d' % (fns, len(syms))]
    lines += ['ATOM %d %s' % (i + 1, s.hex()) for i, s in enumerate(syms)]
    for k, (r, nat) in enumerate(table):
        lines.append('SP %d %s|%08x %08x %08x|%d %d|%s|%s|%s' % (
            k + 1, r['name'].hex(), r['wmol'], r['hfor'], r['dens'], r['ilow'], r['ihi'],
            ' '.join(str(nat.get(i, 0)) for i in range(len(syms))),
            ' '.join('%08x' % b for b in r['s0']), ' '.join('%08x' % b for b in r['dh'])))
    return 'LOADED', '\n'.join(lines), ''


# --------------------------------------------------------------------------
# Mutants.

def dat_mutants(data, rnd, n):
    out = []
    lines = data.split(b'\n')
    ends = [i for i, b in enumerate(data) if b == 0x0a]
    for e in ends:  # cuts at every line end, between CR and LF, inside the line
        out.append(('cut after byte %d' % (e + 1), data[:e + 1]))
        out.append(('cut before LF %d' % e, data[:e]))
        out.append(('cut at %d' % (e - 40), data[:max(0, e - 40)]))
    out.append(('LF line ends', data.replace(b'\r\n', b'\n')))
    out.append(('blank lines at the end', data + b'\r\n' * 3))
    out.append(('blanks at the end', data + b'   '))
    out.append(('Ctrl-Z at the end', data + b'\x1a garbage'))
    out.append(('empty', b''))
    for _ in range(n):
        kind = rnd.randrange(9)
        p = rnd.randrange(len(data))
        if kind == 0:
            x = rnd.randrange(1, 256)
            m = data[:p] + bytes([data[p] ^ x]) + data[p + 1:]
            out.append(('byte %d xor 0x%02x' % (p, x), m))
        elif kind in (1, 2, 3):
            ch = (b'\t', b'\x00', b'\x1a')[kind - 1]
            if rnd.randrange(2):
                out.append(('%r over byte %d' % (ch, p), data[:p] + ch + data[p + 1:]))
            else:
                out.append(('%r before byte %d' % (ch, p), data[:p] + ch + data[p:]))
        elif kind == 4:
            li = rnd.randrange(len(lines))
            ln = lines[li].rstrip(b'\r')
            fill = (b'9', b' ', b'\t')[rnd.randrange(3)]
            if rnd.randrange(2):
                new = ln + fill * 100000
            else:
                new = fill * 100000 + ln
            m = b'\n'.join(lines[:li] + [new + b'\r'] + lines[li + 1:])
            out.append(('line %d long (%r)' % (li + 1, fill), m))
        elif kind == 5:
            li = rnd.randrange(len(lines))
            if rnd.randrange(2):
                m = b'\n'.join(lines[:li] + lines[li + 1:])
                out.append(('line %d lost' % (li + 1), m))
            else:
                m = b'\n'.join(lines[:li + 1] + lines[li:])
                out.append(('line %d doubled' % (li + 1), m))
        else:  # a numeric field replaced
            li = rnd.randrange(len(lines) - 1)
            ln = lines[li]
            if li % 13 == 0:
                a, w = rnd.choice([(18, 10), (28, 10), (40, 8)])
            else:
                a, w = 8 * rnd.randrange(10), 8
            v = rnd.choice([b'NaN', b'Inf', b'-Inf', b'Infinity', b'nan', b'1e400', b'-1E99',
                            b'1D40', b'3.5+38', b'3.5-46', b'1.E-50', b'.', b'-', b'+.E1',
                            b'1.2.3', b'0x10', b'1,5', b' 1 2 . 5'])
            v = v[:w].rjust(w)
            new = ln[:a] + v + ln[a + w:]
            m = b'\n'.join(lines[:li] + [new] + lines[li + 1:])
            out.append(('line %d columns %d-%d = %r' % (li + 1, a + 1, a + w, v.strip()), m))
    return out


def frd_blocks(data):
    """Offsets of the length bytes and of the data bytes of each record."""
    lens, datapos = [], []
    p = 1
    while p < len(data) and data[p] != 0x82:
        L = data[p]
        n = 128 if L == 0x81 else L
        lens += [p, p + n + 1]
        datapos.append(p + 1)
        p += n + 2
    return lens, datapos, p


def frd_mutants(data, rnd, n):
    out = []
    lens, datapos, endp = frd_blocks(data)
    for p in sorted(set(lens + [endp, 1])):  # cuts at every block boundary
        out.append(('cut at %d' % p, data[:p]))
        out.append(('cut at %d' % (p + 1), data[:p + 1]))
        out.append(('cut at %d' % (p + 60), data[:p + 60]))
    out.append(('no end byte', data[:-1]))
    out.append(('bytes after the end', data + b'\x00\x01junk'))
    out.append(('signature only', b'\x4b'))
    out.append(('empty', b''))
    out.append(('text signature', b'K' + b'H2 tpis78 2.016' * 40))
    out.append(('two files', data[:-1] + data))
    nrec = len(data) // 546
    for _ in range(n):
        kind = rnd.randrange(5)
        if kind == 0:
            p = rnd.randrange(len(data))
            x = rnd.randrange(1, 256)
            out.append(('byte %d xor 0x%02x' % (p, x), data[:p] + bytes([data[p] ^ x]) + data[p + 1:]))
        elif kind == 1 and lens:
            p = rnd.choice(lens)
            v = rnd.choice([0x00, 0x01, 0x17, 0x18, 0x19, 0x7f, 0x80, 0x81, 0x82, 0x83, 0xff])
            out.append(('length byte %d = 0x%02x' % (p, v), data[:p] + bytes([v]) + data[p + 1:]))
        elif kind in (2, 3) and nrec:
            # A value of a record: its offset in the record, then on disk.
            k = rnd.randrange(nrec)
            if kind == 2:
                off = rnd.choice([16, 20, 26] + [56 + 4 * j for j in range(120)])
                v = rnd.choice([0x7fc00000, 0x7f800000, 0xff800000, 0x00000001, 0x7f7fffff,
                                0x80000000, 0xffffffff])
                b = struct.pack('<I', v)
            else:
                off = rnd.choice([24, 54] + [30 + 4 * s for s in range(6)])
                v = rnd.choice([-32768, 32767, -1, 0, 61, 100])
                b = struct.pack('<h', v)
            m = bytearray(data)
            for q in range(len(b)):
                o = off + q
                m[1 + k * 546 + 1 + (o // 128) * 130 + o % 128] = b[q]
            out.append(('record %d offset %d = %s' % (k + 1, off, b.hex()), bytes(m)))
        else:
            p = rnd.randrange(1, len(data))
            out.append(('cut at %d' % p, data[:p]))
    return out


# --------------------------------------------------------------------------

def check(spload, name, text, timeout):
    d = tempfile.mkdtemp(prefix='spmutate-')
    try:
        open(os.path.join(d, name), 'wb').write(text)
        try:
            p = subprocess.run([spload, name], capture_output=True, cwd=d, timeout=timeout)
        except subprocess.TimeoutExpired:
            return 'no end within %g s' % timeout, b''
        out = p.stdout
        if p.returncode < 0:
            return 'signal %d' % -p.returncode, p.stderr
        if any(s in p.stderr for s in SANITIZER):
            return 'sanitizer report', p.stderr
        if p.returncode != 0:
            return 'exit status %d' % p.returncode, p.stderr
        state, want, why = expected(text, name.upper().endswith('.FRD'))
        k = out.rfind(b'\n=== ')
        if k < 0:
            return 'no table', out
        talk, tail = out[:k], out[k + 5:]
        got_state, _, table = tail.partition(b'\n')
        got_state = got_state.decode()
        if state == 'REFUSED':
            if got_state != 'REFUSED':
                return 'taken, where the reference finds %s' % why, out
            if want not in talk:
                return 'refused without the text %r (%s)' % (want.decode(), why), out
            return None, b''
        if got_state != 'LOADED':
            return 'refused a file the reference reads', out
        if table.decode(errors='replace').strip() != want.strip():
            return 'loaded values differ from the reference', out
        return None, b''
    finally:
        shutil.rmtree(d, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser(description='species-file mutants through the loading dialogue')
    ap.add_argument('spload')
    ap.add_argument('files', nargs='+')
    ap.add_argument('--budget', type=float, default=60.0)
    ap.add_argument('--timeout', type=float, default=20.0)
    ap.add_argument('--jobs', type=int, default=os.cpu_count() or 1)
    ap.add_argument('--seed', type=int, default=None,
                    help='the mutants and their order (default: from the commit tested)')
    ap.add_argument('--random', type=int, default=3000, help='random mutants per file')
    ap.add_argument('--out', default='spmutate-faults')
    a = ap.parse_args()
    spload = os.path.abspath(a.spload)
    if a.seed is None:
        a.seed = default_seed()
    rnd = random.Random(a.seed)
    mutants = []
    for f in a.files:
        data = open(f, 'rb').read()
        frd = f.upper().endswith('.FRD')
        # The originals themselves must load as the reference reads them.
        mutants.append((f, 'original', data))
        gen = frd_mutants if frd else dat_mutants
        mutants += [(f, what, m) for what, m in gen(data, rnd, a.random)]
    originals = [m for m in mutants if m[1] == 'original']
    rest = [m for m in mutants if m[1] != 'original']
    rnd.shuffle(rest)
    mutants = originals + rest
    print('spmutate: %d files, %d mutants, seed %d, budget %g s' %
          (len(a.files), len(mutants), a.seed, a.budget))
    sys.stdout.flush()
    start = time.monotonic()

    def task(m):
        if time.monotonic() - start > a.budget and m[1] != 'original':
            return m, None
        f, what, text = m
        name = 'MUT' + os.path.splitext(f)[1].upper()
        try:
            return m, check(spload, name, text, a.timeout)
        except OSError as e:
            return m, ('cannot run the loader: %s' % e, b'')

    ran, faults = 0, []
    with ThreadPoolExecutor(max_workers=max(1, a.jobs)) as ex:
        for m, res in ex.map(task, mutants):
            if res is None:
                continue
            ran += 1
            why, out = res
            if why is None:
                continue
            faults.append((m, why, out))
    took = time.monotonic() - start
    if faults:
        os.makedirs(a.out, exist_ok=True)
    for k, ((f, what, text), why, out) in enumerate(faults):
        base = os.path.join(a.out, 'spfault%03d' % (k + 1))
        ext = os.path.splitext(f)[1].upper()
        open(base + ext, 'wb').write(text)
        open(base + '.out', 'wb').write(out)
        print('spmutate: FAULT %s: %s, %s -> %s' % (base + ext, f, what, why))
    print('spmutate: %d of %d mutants run in %.0f s, %d faults' % (ran, len(mutants), took, len(faults)))
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
