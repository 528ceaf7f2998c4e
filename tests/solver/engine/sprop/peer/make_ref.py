#!/usr/bin/python3
"""Regenerates states.ref, the peer values of the state-iteration and sound-speed tests.

The species data are those of the equilibrium tests (tests/solver/engine/iteration/peer/tables.tab,
tabulated from thermo.inp by make_peer.py there); this script takes its polynomial
reader from that script.  NASA CEA (the rocketcea package's py_cea module, a peer
program, its thermo.lib compiled from the same thermo.inp) gives, restricted to the
same species ("only"):

  HP   adiabatic flames at fixed P from reactants at 298.15 K: T found, and the
       equilibrium sound speed there;
  TP   equilibrium states at chosen (T, P): H, S, V, U = H - PV and the equilibrium
       sound speed; the tests give pairs of these back to the state iteration and
       expect T and P again;
  FROZ the sound speed of one ideal gas of fixed composition, sqrt(gamma R T / m),
       from the polynomial's cp (no CEA).

Run it from anywhere:  /usr/bin/python3 tests/solver/engine/sprop/peer/make_ref.py
The tests read states.ref and never need CEA.
"""
import math
import os
import shutil
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', 'iteration', 'peer'))
import make_peer as MP  # noqa: E402

CHON = MP.SETS['CHON']['gas']
HON = [n for n in CHON if n not in ('CH4', 'CO', 'CO2', 'HCN')]
SETS = {'CHON': CHON, 'HON': HON}
REACT = {
    'CH4AIR': ('CHON', [('CH4', 1.0), ('O2', 2.0), ('N2', 7.52)]),
    'H2AIR': ('HON', [('H2', 2.0), ('O2', 1.0), ('N2', 3.76)]),
}
# (kind, mixture, T (K) or 298.15 for the reactants of HP, P (atm))
CASES = [
    ('HP', 'CH4AIR', 298.15, 1.0),
    ('HP', 'H2AIR', 298.15, 1.0),
    ('TP', 'CH4AIR', 2200.0, 1.0),
    ('TP', 'CH4AIR', 1500.0, 10.0),
    ('TP', 'H2AIR', 2400.0, 2.0),
]


def run_cea(kind, mix, t, p):
    sset, reac = REACT[mix]
    only = SETS[sset]
    lines = ['problem %s' % kind.lower(), '  p,atm=%.10g' % p]
    if kind == 'TP':
        lines += ['  t,k=%.10g' % t]
    lines += ['react']
    lines += ['  name=%s moles=%.10g t,k=%.10g' % (n, m, t) for n, m in reac]
    lines += ['only ' + ' '.join(only[:8])]
    for k in range(8, len(only), 8):
        lines += ['     ' + ' '.join(only[k:k + 8])]
    lines += ['output trace=1e-30', 'end']
    return lines


def main():
    sys.path.insert(0, '/usr/lib/python3/dist-packages')
    import rocketcea
    from rocketcea import py_cea
    work = tempfile.mkdtemp(prefix='run-cea-')
    src = os.path.dirname(rocketcea.__file__)
    for fn in ('thermo.lib', 'trans.lib'):
        shutil.copy(os.path.join(src, fn), work)
    open(os.path.join(work, 'f.inp'), 'w').write('\n')
    out = ['# made by make_ref.py: NASA CEA on the species of tests/solver/engine/iteration/peer/tables.tab',
           '# HP mixture P(atm) T(K) H(J/kg) c(m/s);  TP mixture T(K) P(atm) H S V U (SI, per kg) c(m/s)',
           '# FROZ species T(K) P(atm) c(m/s);  MIX mixture: reactant mols']
    for mix, (sset, reac) in REACT.items():
        out.append('MIX %s %d %s' % (mix, len(reac), ' '.join('%s %.10g' % r for r in reac)))
    nmax = 0
    for kind, mix, t, p in CASES:
        lines = run_cea(kind, mix, t, p)
        for i, l in enumerate(lines):
            py_cea.setinpline(i + 1, l.ljust(80))
        for i in range(len(lines), nmax):
            py_cea.setinpline(i + 1, ' '.ljust(80))
        nmax = max(nmax, len(lines))
        py_cea.py_cea(work + os.sep + ' ', 'f.inp ', 0, 1)
        tt = float(py_cea.prtout.ttt[0])
        pp = float(py_cea.prtout.ppp[0])          # bar
        h = float(py_cea.prtout.hsum[0]) * MP.RGAS * 1000.0
        s = float(py_cea.prtout.ssum[0]) * MP.RGAS * 1000.0
        v = float(py_cea.prtout.vlm[0]) / 1.0e5
        c = float(py_cea.rockt.sonvel[0])
        u = h - pp * 1.0e5 * v
        if kind == 'HP':
            out.append('HP %s %.10g %.17g %.17g %.17g' % (mix, p, tt, h, c))
        else:
            out.append('TP %s %.10g %.10g %.17g %.17g %.17g %.17g %.17g' % (mix, tt, p, h, s, v, u, c))
    shutil.rmtree(work)
    # One ideal gas of fixed composition: c = sqrt(gamma R T / m), gamma = cp / (cp - R).
    data = MP.read_thermo(os.path.join(MP.THERMO, 'thermo.inp'), {'N2', 'CO2'})
    for name, t in (('N2', 1000.0), ('CO2', 2500.0)):
        sp = data[name]
        dt = 1.0e-3
        cp = (MP.hj(sp, t + dt) - MP.hj(sp, t - dt)) / (2 * dt)
        gam = cp / (cp - MP.RGAS)
        c = math.sqrt(gam * MP.RGAS * t / (sp['wm'] / 1000.0))
        out.append('FROZ %s %.10g 1 %.17g' % (name, t, c))
    with open(os.path.join(HERE, 'states.ref'), 'w') as f:
        f.write('\n'.join(out) + '\n')


if __name__ == '__main__':
    main()
