#!/usr/bin/python3
"""Regenerates the peer values of the batch program's hard cases: peer.ref.

NASA CEA (the rocketcea package's py_cea module, a peer program, with the thermo.lib
it ships) on the adiabatic (P,H) flames of aluminium and oxygen from reactants at
298.15 K, restricted ("only") to the species of data/ALOX: the flame temperature in K
and the mol fraction of every species in the whole mixture.

Run it from anywhere:  /usr/bin/python3 tests/batch/peer/make_peer.py
The tests read peer.ref and never need CEA.
"""
import os
import shutil
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ONLY = ['O2', 'O', 'AL', 'ALO', 'AL2O', 'ALO2', 'AL2O2', 'AL(cr)', 'AL(L)', 'AL2O3(a)',
        'AL2O3(L)']
# tag, mols of AL(cr), mols of O2, P (atm)
CASES = [('STOI', 2.0, 1.5, 1.0), ('O12', 2.0, 1.8, 1.0), ('O15', 2.0, 2.25, 1.0), ('O20', 2.0, 3.0, 1.0)]


def run_cea():
    sys.path.insert(0, '/usr/lib/python3/dist-packages')
    import rocketcea
    from rocketcea import py_cea
    work = tempfile.mkdtemp(prefix='peer-cea-')
    src = os.path.dirname(rocketcea.__file__)
    for fn in ('thermo.lib', 'trans.lib'):
        shutil.copy(os.path.join(src, fn), work)
    open(os.path.join(work, 'f.inp'), 'w').write('\n')
    out = []
    nmax = 0
    for tag, al, o2, p in CASES:
        deck = ['problem hp', '  p,atm=%.10g' % p, 'react',
                '  name=AL(cr) moles=%.10g t,k=298.15' % al,
                '  name=O2 moles=%.10g t,k=298.15' % o2,
                'only ' + ' '.join(ONLY[:8]), '     ' + ' '.join(ONLY[8:]),
                'output trace=1e-30', 'end']
        for i, l in enumerate(deck):
            py_cea.setinpline(i + 1, l.ljust(80))
        for i in range(len(deck), nmax):
            py_cea.setinpline(i + 1, ' '.ljust(80))
        nmax = max(nmax, len(deck))
        py_cea.py_cea(work + os.sep + ' ', 'f.inp ', 0, 1)
        if not py_cea.miscl.convg:
            sys.exit('CEA did not converge: %s' % tag)
        t = float(py_cea.prtout.ttt[0])
        ng, nc = int(py_cea.indx.ng), int(py_cea.indx.nc)
        prod = [py_cea.cdata.prod[k].decode().strip().lstrip('*') for k in range(1, ng + nc + 1)]
        en = [float(py_cea.comp.en[k, 0]) for k in range(ng + nc)]
        tot = sum(en)
        x = {n: sum(e for q, e in zip(prod, en) if q == n) / tot for n in ONLY}
        out.append((tag, al, o2, p, t, x))
    shutil.rmtree(work)
    return out


def main():
    with open(os.path.join(HERE, 'peer.ref'), 'w') as f:
        f.write('# made by make_peer.py: NASA CEA, (P,H) from reactants at 298.15 K, species of ALOX.\n'
                '# CASE tag mols-AL(cr) mols-O2 P(atm) T(K); X species mol fraction in the mixture\n')
        for tag, al, o2, p, t, x in run_cea():
            f.write('CASE %s %.10g %.10g %.10g %.10g\n' % (tag, al, o2, p, t))
            for n in ONLY:
                f.write('X %s %.10g\n' % (n, x[n]))
            f.write('END\n')


if __name__ == '__main__':
    main()
