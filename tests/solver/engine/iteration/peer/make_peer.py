#!/usr/bin/python3
"""Regenerates the peer data of the equilibrium tests.

1. tables.tab: the species of the comparisons, tabulated from the NASA-Glenn
   polynomials of thermo.inp on the 60-point grid (200 K, 298.15 K, 300 K to 6000 K
   by 100 K), as a species file holds them: single precision, unrounded; enthalpy
   H - H(298.15 K) in kcal/mol, entropy at 1 atm in cal/(mol K) (gases: the 1-bar
   standard entropy less R ln 1.01325), enthalpy of formation H(298.15 K) in
   kcal/mol, densities of the condensed species from densities.tsv.
2. peer.ref: NASA CEA (the rocketcea package's py_cea module, a peer program, with
   its thermo.lib compiled from the same thermo.inp) at the same T and the same
   pressure in atm, restricted to the same species ("only"): mol fractions in the
   whole mixture of every species, and H (J/kg), S (J/(kg K)), V (m3/kg).

Run it from anywhere:  /usr/bin/python3 tests/solver/engine/iteration/peer/make_peer.py
The tests read both files and never need CEA.
"""
import math
import os
import shutil
import struct
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
# the NASA-Glenn data copied into the project
THERMO = os.environ.get('EQ_THERMO', os.path.join(HERE, '..', '..', '..', '..', '..', 'data', 'nasa'))
RGAS = 8.314510           # J/(mol K), the gas constant of the polynomials and of CEA
JCAL = 4.184              # J/cal

def f32(x):
    return struct.unpack('f', struct.pack('f', x))[0]

def fstr(x):
    return '%.9g' % f32(x)

GRID = [200.0, 298.15] + [300.0 + 100.0 * i for i in range(58)]

# ---------------------------------------------------------------------------
# NASA-Glenn polynomials.
def read_thermo(path, wanted):
    lines = open(path).read().split('\n')
    out = {}
    i = 0
    while i < len(lines):
        ln = lines[i]
        name = ln[:18].strip()
        if name in wanted and i + 1 < len(lines) and ln[:1] not in ('!', ' ') :
            l2 = lines[i + 1]
            try:
                nint = int(l2[0:2])
            except ValueError:
                i += 1
                continue
            form = []
            for k in range(5):
                sym = l2[10 + 8 * k:12 + 8 * k].strip()
                cnt = float(l2[12 + 8 * k:18 + 8 * k])
                if sym and cnt != 0.0:
                    form.append((sym, cnt))
            phase = int(l2[50:52])
            wm = float(l2[52:65])
            hf = float(l2[65:80])
            ivs = []
            for k in range(nint):
                a = lines[i + 2 + 3 * k]
                c1 = lines[i + 3 + 3 * k].replace('D', 'E')
                c2 = lines[i + 4 + 3 * k].replace('D', 'E')
                tlo, thi = float(a[0:11]), float(a[11:22])
                co = [float(c1[16 * m:16 * m + 16]) for m in range(5)]
                co += [float(c2[0:16]), float(c2[16:32])]
                b1, b2 = float(c2[48:64]), float(c2[64:80])
                ivs.append((tlo, thi, co, b1, b2))
            out[name] = dict(form=form, phase=phase, wm=wm, hf=hf, ivs=ivs)
            i += 2 + 3 * nint
            continue
        i += 1
    return out

def interval(sp, t):
    ivs = sp['ivs']
    for iv in ivs:
        if iv[0] <= t <= iv[1]:
            return iv
    return ivs[0] if t < ivs[0][0] else ivs[-1]  # extrapolate the nearest

def h_rt(iv, t):
    a, b1 = iv[2], iv[3]
    return (-a[0] / t**2 + a[1] * math.log(t) / t + a[2] + a[3] * t / 2 + a[4] * t**2 / 3
            + a[5] * t**3 / 4 + a[6] * t**4 / 5 + b1 / t)

def s_r(iv, t):
    a, b2 = iv[2], iv[4]
    return (-a[0] / t**2 / 2 - a[1] / t + a[2] * math.log(t) + a[3] * t + a[4] * t**2 / 2
            + a[5] * t**3 / 3 + a[6] * t**4 / 4 + b2)

def hj(sp, t):   # J/mol
    return h_rt(interval(sp, t), t) * RGAS * t

def sj(sp, t):   # J/(mol K), 1 bar
    return s_r(interval(sp, t), t) * RGAS

# ---------------------------------------------------------------------------
# Sets of species (gas phase first; every condensed species in a phase of its own).
SETS = {
    'HO':   dict(gas=['H', 'H2', 'H2O', 'O', 'OH', 'O2'], cond=[]),
    'CHON': dict(gas=['CH4', 'CO', 'CO2', 'H', 'H2', 'H2O', 'HO2', 'N', 'N2', 'NO', 'NO2',
                      'N2O', 'NH3', 'O', 'O2', 'OH', 'HCN'], cond=['C(gr)']),
    'AIRI': dict(gas=['N2', 'O2', 'N', 'O', 'NO', 'NO+', 'N+', 'O+', 'N2+', 'O2+', 'O-',
                      'e-'], cond=[]),
    'WAT':  dict(gas=['H2O', 'N2', 'H2', 'O2'], cond=['H2O(L)']),
}
SYMS = {'E': 'e-'}

def densities():
    d = {}
    for ln in open(os.path.join(THERMO, 'densities.tsv')):
        if ln.startswith('#') or not ln.strip():
            continue
        n, v = ln.split()
        d[n] = float(v)
    return d

def write_species(data, dens, path):
    names = []
    for s in SETS.values():
        for n in s['gas'] + s['cond']:
            if n not in names:
                names.append(n)
    with open(path, 'w') as f:
        f.write('# made by make_peer.py from thermo.inp: name, molal mass (g/mol), H(298.15 K)\n'
                '# (kcal/mol), density (g/cm3, 0 gas), atoms; then S at 1 atm (cal/(mol K))\n'
                '# and H - H(298.15 K) (kcal/mol) at the 60 grid points, single precision\n')
        for n in names:
            sp = data[n]
            gas = sp['phase'] == 0
            h298 = hj(sp, 298.15)
            shift = RGAS * math.log(1.01325) if gas else 0.0
            atoms = ' '.join('%s %d' % (SYMS.get(a, a), round(c)) for a, c in sp['form'])
            f.write('SPECIES %s %s %s %s %d %s\n' % (
                n, fstr(sp['wm']), fstr(h298 / 4184.0), fstr(0.0 if gas else dens[n]),
                len(sp['form']), atoms))
            f.write('S ' + ' '.join(fstr((sj(sp, t) - shift) / JCAL) for t in GRID) + '\n')
            f.write('H ' + ' '.join(fstr((hj(sp, t) - h298) / 4184.0) for t in GRID) + '\n')
    return names

# ---------------------------------------------------------------------------
# The cases: species set, reactants (name, mols: CEA names with their formulas),
# temperatures and pressures (atm).
def ch4air(phi):
    return [('CH4', 1.0), ('O2', 2.0 / phi), ('N2', 2.0 / phi * 3.76)]

CASES = []
def add(tag, sset, reac, temps, pres):
    for p in pres:
        for t in temps:
            CASES.append((tag, sset, reac, t, p))

add('H2O2', 'HO', [('H2', 2.0), ('O2', 1.0)], [3000.0], [1.0])
for phi, tag in ((0.7, 'LEAN'), (1.0, 'STOI'), (1.5, 'RICH')):
    add(tag, 'CHON', ch4air(phi), [300.0, 1000.0, 2000.0, 2500.0, 3000.0, 3500.0],
        [0.01, 1.0, 100.0])
add('SOOT', 'CHON', ch4air(5.0), [800.0 + 100.0 * i for i in range(8)], [1.0])
add('SOOT', 'CHON', ch4air(5.0), [1000.0], [0.1, 10.0])
# Graphite present at 900 K, gone some way below 1000 K.
add('VAN', 'CHON', ch4air(3.0), [900.0, 920.0, 960.0, 1000.0], [1.0])
add('AIRI', 'AIRI', [('O2', 0.21), ('N2', 0.79)], [4000.0, 4500.0, 5000.0, 5500.0, 6000.0],
    [1.0, 0.01])
add('WAT', 'WAT', [('H2O', 1.0), ('N2', 1.0)], [330.0, 340.0, 360.0], [1.0])

# ---------------------------------------------------------------------------
def run_cea(cases, spset):
    sys.path.insert(0, '/usr/lib/python3/dist-packages')
    work = tempfile.mkdtemp(prefix='peer-cea-')
    import rocketcea
    src = os.path.dirname(rocketcea.__file__)
    for fn in ('thermo.lib', 'trans.lib'):
        shutil.copy(os.path.join(src, fn), work)
    from rocketcea import py_cea
    open(os.path.join(work, 'f.inp'), 'w').write('\n')
    nmax = 0
    results = []
    for (tag, sset, reac, t, p) in cases:
        s = spset[sset]
        only = s['gas'] + s['cond']
        lines = ['problem tp' + (' ions' if sset == 'AIRI' else ''),
                 '  p,atm=%.10g' % p, '  t,k=%.10g' % t, 'react']
        lines += ['  name=%s moles=%.10g' % (n, m) for n, m in reac]
        lines += ['only ' + ' '.join(only[:8])]
        for k in range(8, len(only), 8):
            lines += ['     ' + ' '.join(only[k:k + 8])]
        # Trace species computed to 1e-30 where CEA converges so; otherwise (the
        # stoichiometric mixture at 300 K) with CEA's default trace criterion.
        for trace in (['output trace=1e-30'], []):
            deck = lines + trace + ['end']
            for i, l in enumerate(deck):
                py_cea.setinpline(i + 1, l.ljust(80))
            for i in range(len(deck), nmax):
                py_cea.setinpline(i + 1, ' '.ljust(80))
            nmax = max(nmax, len(deck))
            py_cea.py_cea(work + os.sep + ' ', 'f.inp ', 0, 1)
            if py_cea.miscl.convg:
                break
        else:
            sys.exit('CEA did not converge: %s %g K %g atm' % (tag, t, p))
        ng, nc = int(py_cea.indx.ng), int(py_cea.indx.nc)
        prod = [py_cea.cdata.prod[k].decode().strip().lstrip('*') for k in range(1, ng + nc + 1)]
        en = [float(py_cea.comp.en[k, 0]) for k in range(ng + nc)]
        tot = sum(en)
        x = {}
        # A condensed species is listed once per temperature interval of its data.
        for n in only:
            x[n] = sum(e for q, e in zip(prod, en) if q == n) / tot
        # hsum, ssum are per gram in units of R; vlm in cm3/g times 100
        h = float(py_cea.prtout.hsum[0]) * RGAS * 1000.0     # J/kg
        sv = float(py_cea.prtout.ssum[0]) * RGAS * 1000.0    # J/(kg K)
        v = float(py_cea.prtout.vlm[0]) / 1.0e5              # m3/kg
        results.append((tag, sset, reac, t, p, x, h, sv, v))
    shutil.rmtree(work)
    return results

def atoms_of(data, reac, names):
    pop = {}
    for n in names:  # every atom of the species, with population 0 if none is given
        for a, c in data[n]['form']:
            pop.setdefault(SYMS.get(a, a), 0.0)
    for n, m in reac:
        for a, c in data[n]['form']:
            a = SYMS.get(a, a)
            pop[a] = pop.get(a, 0.0) + c * m
    return pop

def main():
    need = set()
    for s in SETS.values():
        need.update(s['gas'] + s['cond'])
    for c in CASES:
        need.update(n for n, _ in c[2])
    data = read_thermo(os.path.join(THERMO, 'thermo.inp'), need)
    missing = need - set(data)
    if missing:
        sys.exit('missing in thermo.inp: %s' % sorted(missing))
    write_species(data, densities(), os.path.join(HERE, 'tables.tab'))
    res = run_cea(CASES, SETS)
    with open(os.path.join(HERE, 'peer.ref'), 'w') as f:
        f.write('# made by make_peer.py: NASA CEA at (T, P) on the same species.\n'
                '# CASE tag set T(K) P(atm) H(J/kg) S(J/(kg K)) V(m3/kg); ATOMS symbol mols ...;\n'
                '# PHASES species of each phase; X species mol fraction in the whole mixture\n')
        for (tag, sset, reac, t, p, x, h, sv, v) in res:
            f.write('CASE %s %s %.10g %.10g %.17g %.17g %.17g\n' % (tag, sset, t, p, h, sv, v))
            s = SETS[sset]
            pop = atoms_of(data, reac, s['gas'] + s['cond'])
            f.write('ATOMS %d %s\n' % (len(pop), ' '.join('%s %.17g' % kv for kv in pop.items())))
            f.write('PHASE %d %s\n' % (len(s['gas']), ' '.join(s['gas'])))
            for c in s['cond']:
                f.write('PHASE 1 %s\n' % c)
            for n in s['gas'] + s['cond']:
                f.write('X %s %.17g\n' % (n, x[n]))
            f.write('END\n')

if __name__ == '__main__':
    main()
