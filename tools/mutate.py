#!/usr/bin/python3
"""The mutation harness of the console dialogues.

    tools/mutate.py [options] PROGRAM SCRIPT...

Each SCRIPT is an answer script of PROGRAM (one answer a line, as the transcript
tests and the examples feed them; a directory stands for its scripts: the files
named *.in, or without an extension).  From each script the harness makes mutants:

  - every answer in turn replaced by each hostile value (a line of 10^5
    characters, binary bytes, NUL, 1e400, nan, 0x10, ",,,,", "3*1", names of a
    parent folder, a device, a drive, ...);
  - the input cut after every answer (and once more inside the next one).

Each mutant runs PROGRAM in a scratch directory holding a copy of the species files
of the data folder (and the other files beside the script), under a time limit.  A
mutant is a fault when the program ends by a signal, writes a sanitizer report,
runs past the time limit (a hang, or a spin at the end of input), or exits with a
status other than those allowed (--allow, default 0,1: a normal end, the end of
input).  Each fault is written to the output folder (the input, and what the
program wrote on standard error) and the harness exits with status 1.

The mutants are run in an order drawn from the seed (by default from the commit
being tested, so that successive submissions try different mutants first) until
every mutant has run or the time budget is spent.

Options:
  --budget SECONDS   stop starting mutants after this time (default 90)
  --timeout SECONDS  the time limit of one run (default 20)
  --allow LIST       allowed exit statuses, comma-separated (default 0,1)
  --data DIR         the species files copied into each scratch directory (default data)
  --jobs N           runs at a time (default: the processors)
  --seed N           the order of the mutants
  --out DIR          where faults are written (default mutate-faults)
"""
import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

HOSTILE = [
    ('long line', b'9' * 100000),
    ('long blank line', b' ' * 100000 + b'1'),
    ('binary', bytes(b for b in range(256) if b != 10)),
    ('NUL', b'\x00'),
    ('NUL in a number', b'1\x002'),
    ('1e400', b'1e400'),
    ('-1e400', b'-1e400'),
    ('1e-400', b'1e-400'),
    ('nan', b'nan'),
    ('inf', b'inf'),
    ('0x10', b'0x10'),
    (',,,,', b',,,,'),
    ('3*1', b'3*1'),
    ('big integer', b'99999999999999999999'),
    ('empty', b''),
    ('Ctrl-Z', b'\x1a'),
    ('CR', b'\r'),
    ('long list', b','.join([b'1'] * 5000)),
    # names where a file name is asked
    ('parent folder', b'..\\X.TXT'),
    ('device name', b'CON'),
    ('root', b'\\'),
    ('drive only', b'A:'),
    ('long name', b'X' * 300 + b'.TXT'),
]

SANITIZER = (b'AddressSanitizer', b'UndefinedBehaviorSanitizer', b'LeakSanitizer',
             b'runtime error:', b'MemorySanitizer')


def scripts_of(paths):
    out = []
    for p in paths:
        if os.path.isdir(p):
            for f in sorted(os.listdir(p)):
                q = os.path.join(p, f)
                ext = os.path.splitext(f)[1]
                if os.path.isfile(q) and (ext == '.in' or ext == ''):
                    out.append(q)
        else:
            out.append(p)
    return out


def mutants_of(script):
    data = open(script, 'rb').read()
    lines = data.split(b'\n')
    if lines and lines[-1] == b'':
        lines.pop()
    out = []
    for i in range(len(lines)):
        for name, value in HOSTILE:
            text = b'\n'.join(lines[:i] + [value] + lines[i + 1:]) + b'\n'
            out.append(('answer %d = %s' % (i + 1, name), text))
        out.append(('cut after answer %d' % (i + 1), b'\n'.join(lines[:i + 1]) + b'\n'))
        if i + 1 < len(lines) and lines[i + 1]:
            nxt = lines[i + 1]
            out.append(('cut inside answer %d' % (i + 2),
                        b'\n'.join(lines[:i + 1]) + b'\n' + nxt[:max(1, len(nxt) // 2)]))
    out.append(('no input', b''))
    return [(script, what, text) for what, text in out]


def extra_files(script, data):
    """The species files of the data folder, and the other files beside the script."""
    files = []
    for f in sorted(os.listdir(data)):
        if os.path.splitext(f)[1].upper() in ('.DAT', '.FRD'):
            files.append(os.path.join(data, f))
    here = os.path.dirname(script)
    for f in sorted(os.listdir(here)):
        q = os.path.join(here, f)
        if os.path.isfile(q) and os.path.splitext(f)[1].upper() in ('.DAT', '.FRD'):
            files.append(q)
    return files


def run_one(prog, files, text, timeout):
    d = tempfile.mkdtemp(prefix='mutate-')
    try:
        for f in files:
            shutil.copy(f, os.path.join(d, os.path.basename(f)))
        try:
            p = subprocess.run([prog], input=text, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE, cwd=d, timeout=timeout,
                               start_new_session=True)
            return p.returncode, p.stderr, False
        except subprocess.TimeoutExpired as e:
            return None, e.stderr or b'', True
    finally:
        shutil.rmtree(d, ignore_errors=True)


def default_seed():
    try:
        h = subprocess.run(['git', 'rev-parse', 'HEAD'], capture_output=True, text=True,
                           cwd=os.path.dirname(os.path.abspath(__file__))).stdout.strip()
        return int(h[:8], 16) if h else 0
    except (OSError, ValueError):
        return 0


def main():
    ap = argparse.ArgumentParser(description='mutation harness of the console dialogues')
    ap.add_argument('program')
    ap.add_argument('scripts', nargs='+')
    ap.add_argument('--budget', type=float, default=90.0)
    ap.add_argument('--timeout', type=float, default=20.0)
    ap.add_argument('--allow', default='0,1')
    ap.add_argument('--data', default='data')
    ap.add_argument('--jobs', type=int, default=os.cpu_count() or 1)
    ap.add_argument('--seed', type=int, default=None)
    ap.add_argument('--out', default='mutate-faults')
    a = ap.parse_args()
    prog = os.path.abspath(a.program)
    allow = {int(s) for s in a.allow.split(',') if s.strip()}
    seed = default_seed() if a.seed is None else a.seed
    scripts = scripts_of(a.scripts)
    mutants = []
    for s in scripts:
        mutants += mutants_of(s)
    random.Random(seed).shuffle(mutants)
    files = {s: extra_files(s, a.data) for s in scripts}
    print('mutate: %s: %d scripts, %d mutants, seed %d, budget %g s' %
          (os.path.basename(prog), len(scripts), len(mutants), seed, a.budget))
    sys.stdout.flush()

    start = time.monotonic()
    faults = []
    ran = 0

    def task(m):
        if time.monotonic() - start > a.budget:
            return m, None
        script, what, text = m
        try:
            return m, run_one(prog, files[script], text, a.timeout)
        except OSError as e:
            return m, (None, ('cannot run the program: %s' % e).encode(), False)

    with ThreadPoolExecutor(max_workers=max(1, a.jobs)) as ex:
        for m, res in ex.map(task, mutants):
            if res is None:
                continue
            ran += 1
            rc, err, timedout = res
            why = None
            if timedout:
                why = 'no end within %g s' % a.timeout
            elif rc is None:
                why = err.decode()
            elif rc < 0:
                why = 'signal %d' % -rc
            elif any(s in err for s in SANITIZER):
                why = 'sanitizer report'
            elif rc not in allow:
                why = 'exit status %d' % rc
            if why:
                faults.append((m, why, err))
    took = time.monotonic() - start
    if faults:
        os.makedirs(a.out, exist_ok=True)
    for k, ((script, what, text), why, err) in enumerate(faults):
        base = os.path.join(a.out, 'fault%03d' % (k + 1))
        open(base + '.in', 'wb').write(text)
        open(base + '.err', 'wb').write(err)
        print('mutate: FAULT %s: %s, %s -> %s' % (base + '.in', script, what, why))
    print('mutate: %d of %d mutants run in %.0f s, %d faults' % (ran, len(mutants), took, len(faults)))
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
