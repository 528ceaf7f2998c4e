#!/usr/bin/python3
"""Regenerates the peer values of the batch program's hard cases: peer.ref.

NASA CEA (the rocketcea package's py_cea module, a peer program, with the thermo.lib
it ships) on the adiabatic (P,H) flames of aluminium and oxygen from reactants at
298.15 K, restricted ("only") to the species of data/ALOX: the flame temperature in K
and the mol fraction of every species in the whole mixture.  Then the state of the
stoichiometric flame found again from its volume with its internal energy (CEA's
problem uv) and with its entropy (sv), V, U and S being the batch program's (P,H)
result as its CSV prints them: the T and P CEA finds there.  (CEA has no problem of
V with H; the tests check that pair by the flame's own T, P and H.)

Second, fallback.ref: the cases the fallbacks solve where the specified iteration
fails and NASA CEA converges, each with CEA's T and the mol fractions in the whole
mixture: the flame of water vapour from 298.15 K (problem hp from the reactant at
0.1, 1 and 10 atm: the liquid and its vapour at the boiling point), the
stoichiometric aluminium-oxygen flame at pressures other than 1 atm (hp), the
stoichiometric mixture's (P,S) state at 5220 K and 0.0128 atm (sp), water vapour
at 37.3 atm with a given H (hp with h/r, the state at 3392 K), and the stoichiometric
mixture's (V,U) state 5 K above the boiling line of alumina (uv: its T and P), its
(P,H) state at 5053 K and 0.011 atm and its flame at 5.65 atm (hp).

Run it from anywhere:  /usr/bin/python3 tests/batch/peer/make_peer.py
The tests read peer.ref and fallback.ref and never need CEA.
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
# The stoichiometric (P,H) flame at 1 atm by eqbatch: V (m3/kg), U (J/kg), S (J/(kg K)).
FLAME_V, FLAME_U, FLAME_S = 5.527701595, -5.600943585e+05, 6.767205121e+03
# CEA's gas constant, J/(kmol K): u/r and s/r are given in kmol K/kg and kmol/kg.
CEA_R = 8314.51
# tag, CEA problem, the pair's second value
VCASES = [('STOI-UV', 'uv', 'u/r=%.10g' % (FLAME_U / CEA_R)), ('STOI-SV', 'sv', 's/r=%.10g' % (FLAME_S / CEA_R))]
# The fallback cases: tag, species, reactants at 298.15 K, CEA problem, P (atm), H (J/kg)
# or S (J/(kg K)) or 'reactants'; for uv, V (m3/kg) and U (J/kg).
WATER = ['H2O', 'H2', 'O2', 'OH', 'H', 'O', 'H2O(L)', 'H2O(cr)']
STOI = [('AL(cr)', 2.0), ('O2', 1.5)]
FCASES = ([('WBOIL-%g' % p, WATER, [('H2O', 1.0)], 'hp', p, 'reactants') for p in (0.1, 1.0, 10.0)] +
          [('ALP-%g' % p, ONLY, STOI, 'hp', p, 'reactants') for p in (0.0865, 0.12, 0.3, 1.79, 3.5)] +
          [('ALPS', ONLY, STOI, 'sp', 0.01280326342, 12964.67595), ('WBAND', WATER, [('H2O', 1.0)], 'hp', 37.3, -2.045e6),
           ('ALVU', ONLY, STOI, 'uv', 11.63509677, 6459837.76),
           ('ALPH', ONLY, STOI, 'hp', 0.01103491787, 18693074.78), ('ALP-5.65', ONLY, STOI, 'hp', 5.648537228, 'reactants')])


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

    def submit(lines):
        """CEA on the deck LINES (the lines of a longer deck before it blanked)."""
        nonlocal nmax
        for i, l in enumerate(lines):
            py_cea.setinpline(i + 1, l.ljust(80))
        for i in range(len(lines), nmax):
            py_cea.setinpline(i + 1, ' '.ljust(80))
        nmax = max(nmax, len(lines))
        py_cea.py_cea(work + os.sep + ' ', 'f.inp ', 0, 1)

    def fractions(names):
        """The mol fraction in the whole mixture of each of NAMES, from CEA's result."""
        ng, nc = int(py_cea.indx.ng), int(py_cea.indx.nc)
        prod = [py_cea.cdata.prod[k].decode().strip().lstrip('*') for k in range(1, ng + nc + 1)]
        en = [float(py_cea.comp.en[k, 0]) for k in range(ng + nc)]
        tot = sum(en)
        return {n: sum(e for q, e in zip(prod, en) if q == n) / tot for n in names}

    def run(tag, problem, al, o2):
        submit(['problem ' + problem[0]] + ['  ' + x for x in problem[1:]] + ['react',
               '  name=AL(cr) moles=%.10g t,k=298.15' % al,
               '  name=O2 moles=%.10g t,k=298.15' % o2,
               'only ' + ' '.join(ONLY[:8]), '     ' + ' '.join(ONLY[8:]),
               'output trace=1e-30', 'end'])
        if not py_cea.miscl.convg:
            sys.exit('CEA did not converge: %s' % tag)

    for tag, al, o2, p in CASES:
        run(tag, ['hp', 'p,atm=%.10g' % p], al, o2)
        out.append((tag, al, o2, p, float(py_cea.prtout.ttt[0]), fractions(ONLY)))
    vout = []
    for tag, problem, second in VCASES:
        run(tag, [problem, 'v,m**3/kg=%.10g' % FLAME_V, second], 2.0, 1.5)
        # (CEA's pressure in bar)
        vout.append((tag, float(py_cea.prtout.ttt[0]), float(py_cea.prtout.ppp[0]) / 1.01325))
    # The fallback cases (after the cases above, so that CEA, which starts a problem
    # from the state of the last, finds those as it always did).
    fout = []
    for tag, only, react, problem, p, value in FCASES:
        if problem == 'uv':
            deck = ['problem uv', '  v,m**3/kg=%.10g' % p, '  u/r=%.10g' % (value / CEA_R)]
        else:
            deck = ['problem %s' % problem, '  p,atm=%.10g' % p]
        if value != 'reactants' and problem != 'uv':
            deck.append('  %s/r=%.10g' % ('h' if problem == 'hp' else 's', value / CEA_R))
        deck += ['react'] + ['  name=%s moles=%.10g t,k=298.15' % (n, m) for n, m in react]
        deck += ['only ' + ' '.join(only[:8])] + (['     ' + ' '.join(only[8:])] if len(only) > 8 else [])
        # (with every trace species kept, else as CEA keeps them)
        for trace in (['output trace=1e-30'], []):
            submit(deck + trace + ['end'])
            if py_cea.miscl.convg:
                break
        if not py_cea.miscl.convg:
            sys.exit('CEA did not converge: %s' % tag)
        x = fractions(only)
        # (CEA's pressure in bar)
        fout.append((tag, problem, p, value, float(py_cea.prtout.ttt[0]), float(py_cea.prtout.ppp[0]) / 1.01325,
                     only, x))
    shutil.rmtree(work)
    return out, vout, fout


def main():
    with open(os.path.join(HERE, 'peer.ref'), 'w') as f:
        f.write('# made by make_peer.py: NASA CEA, (P,H) from reactants at 298.15 K, species of ALOX.\n'
                '# CASE tag mols-AL(cr) mols-O2 P(atm) T(K); X species mol fraction in the mixture\n')
        out, vout, fout = run_cea()
        for tag, al, o2, p, t, x in out:
            f.write('CASE %s %.10g %.10g %.10g %.10g\n' % (tag, al, o2, p, t))
            for n in ONLY:
                f.write('X %s %.10g\n' % (n, x[n]))
            f.write('END\n')
        f.write('# VSTATE tag V(m3/kg) U(J/kg) S(J/(kg K)) T(K) P(atm): the state of the STOI flame\n'
                '# by CEA from its V with U (uv) or with S (sv)\n')
        for tag, t, p in vout:
            f.write('VSTATE %s %.10g %.10g %.10g %.10g %.10g\n' % (tag, FLAME_V, FLAME_U, FLAME_S, t, p))
    with open(os.path.join(HERE, 'fallback.ref'), 'w') as f:
        f.write('# made by make_peer.py: NASA CEA on the cases the fallbacks solve.\n'
                '# CASE tag problem P(atm) value T(K): value H (J/kg) or S (J/(kg K)), or "reactants"\n'
                '# (from the reactants at 298.15 K); for uv, V (m3/kg) in the place of P and U (J/kg);\n'
                '# PATM P(atm) of the state; X species mol fraction in the mixture\n')
        for tag, problem, p, value, t, patm, only, x in fout:
            f.write('CASE %s %s %.10g %s %.10g\n' % (tag, problem, p, value if value == 'reactants' else '%.10g' % value, t))
            f.write('PATM %.10g\n' % patm)
            for n in only:
                f.write('X %s %.10g\n' % (n, x[n]))
            f.write('END\n')


if __name__ == '__main__':
    main()
