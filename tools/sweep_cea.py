#!/usr/bin/python3
"""The (T,P) cases of the convergence sweep solved again by NASA CEA, a peer program.

    build/sweep -c cases.txt >/dev/null
    /usr/bin/python3 tools/sweep_cea.py cases.txt [EVERY]

cases.txt holds every converged (T,P) case of the sweep: the system, the reactants,
T, P and EQUIMIX's H, S, V and mol fractions in the whole mixture.  Each case (or
every EVERY-th one) is given to CEA (the rocketcea package's py_cea module, its
thermo.lib compiled from the same NASA-Glenn thermo.inp as the sample files in
data/) restricted to the same species ("only"), with "ions" for the ionised air.
Cases in which a condensed species is present at a temperature beyond its tabulated
range (its values extrapolated; EQUIMIX warns of them) are counted and left out.
Printed per system: the cases compared, those CEA did not converge, and the
largest deviations: of a mol fraction (absolute), of H (kJ/kg), of S and of the
gas volume (relative; CEA gives condensed species no volume), each with its case.

The sample files hold tables on a 100 K grid in single precision, which EQUIMIX
interpolates, while CEA evaluates the polynomials themselves; a condensed species
is used by CEA only within its temperature range, by EQUIMIX at any temperature
(extrapolated, with a warning).  Deviations of the order of 1e-3 are the data's.
"""
import os
import shutil
import sys
import tempfile

RGAS = 8.314510  # J/(mol K)
CEANAME = {'C2H2': 'C2H2,acetylene'}  # file names cut to 8 characters


def read_cases(path):
    cases = []
    with open(path) as f:
        lines = f.read().split('\n')
    i = 0
    while i < len(lines):
        if lines[i].startswith('CASE '):
            sysname, r, t, p, h, s, v, ext, vg = lines[i][5:].split('|')
            w = lines[i + 1].split()[1:]
            react = [(w[k], float(w[k + 1])) for k in range(0, len(w), 2)]
            w = lines[i + 2].split()[1:]
            x = [(w[k], float(w[k + 1])) for k in range(0, len(w), 2)]
            cases.append(dict(sys=sysname, t=float(t), p=float(p), h=float(h), s=float(s),
                              v=float(v), vg=float(vg), ext=ext == '1', react=react, x=x))
            i += 3
        else:
            i += 1
    return cases


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    every = int(sys.argv[2]) if len(sys.argv) > 2 else 1
    sys.path.insert(0, '/usr/lib/python3/dist-packages')
    try:
        import rocketcea
        from rocketcea import py_cea
    except ImportError:
        print('sweep_cea: rocketcea is not installed; no comparison with NASA CEA')
        return
    cases = read_cases(sys.argv[1])[::every]
    work = tempfile.mkdtemp(prefix='sweep-cea-')
    src = os.path.dirname(rocketcea.__file__)
    for fn in ('thermo.lib', 'trans.lib'):
        shutil.copy(os.path.join(src, fn), work)
    open(os.path.join(work, 'f.inp'), 'w').write('\n')
    nmax = 0
    stats = {}
    order = []
    for c in cases:
        only = [CEANAME.get(n, n) for n, _ in c['x']]
        ions = 'e-' in only
        lines = ['problem tp' + (' ions' if ions else ''), '  p,atm=%.17g' % c['p'],
                 '  t,k=%.17g' % c['t'], 'react']
        lines += ['  name=%s moles=%.17g' % (CEANAME.get(n, n), m) for n, m in c['react']]
        lines += ['only ' + ' '.join(only[:8])]
        for k in range(8, len(only), 8):
            lines += ['     ' + ' '.join(only[k:k + 8])]
        st = stats.get(c['sys'])
        if st is None:
            st = stats[c['sys']] = dict(n=0, nc=0, ext=0, dx=(0.0, None), dh=(0.0, None),
                                        ds=(0.0, None), dv=(0.0, None))
            order.append(c['sys'])
        if c['ext']:
            st['ext'] += 1
            continue
        st['n'] += 1
        conv = False
        for trace in (['output trace=1e-30'], []):
            deck = lines + trace + ['end']
            for i, l in enumerate(deck):
                py_cea.setinpline(i + 1, l.ljust(80))
            for i in range(len(deck), nmax):
                py_cea.setinpline(i + 1, ' '.ljust(80))
            nmax = max(nmax, len(deck))
            py_cea.py_cea(work + os.sep + ' ', 'f.inp ', 0, 1)
            if py_cea.miscl.convg:
                conv = True
                break
        if not conv:
            st['nc'] += 1
            continue
        ng, nc = int(py_cea.indx.ng), int(py_cea.indx.nc)
        prod = [py_cea.cdata.prod[k].decode().strip().lstrip('*') for k in range(1, ng + nc + 1)]
        en = [float(py_cea.comp.en[k, 0]) for k in range(ng + nc)]
        tot = sum(en)
        h = float(py_cea.prtout.hsum[0]) * RGAS * 1000.0   # J/kg
        s = float(py_cea.prtout.ssum[0]) * RGAS * 1000.0   # J/(kg K)
        v = float(py_cea.prtout.vlm[0]) / 1.0e5            # m3/kg
        where = '%.1f K %.4g atm' % (c['t'], c['p'])
        dx, worst = 0.0, ''
        for n, xe in c['x']:
            xc = sum(e for q, e in zip(prod, en) if q == CEANAME.get(n, n)) / tot
            if abs(xc - xe) > dx:
                dx, worst = abs(xc - xe), '%s %s: %.4g vs CEA %.4g' % (where, n, xe, xc)
        for key, d, text in (
                ('dx', dx, worst),
                ('dh', abs(c['h'] - h) / 1000.0,
                 '%s: %.6g vs CEA %.6g J/kg' % (where, c['h'], h)),
                ('ds', abs(c['s'] - s) / abs(s),
                 '%s: %.6g vs CEA %.6g J/(kg K)' % (where, c['s'], s)),
                ('dv', abs(c['vg'] - v) / abs(v),
                 '%s: %.6g vs CEA %.6g m3/kg' % (where, c['vg'], v))):
            if d > st[key][0]:
                st[key] = (d, text)
    shutil.rmtree(work)
    print('Against NASA CEA: %d converged fresh (T,P) cases of the sweep%s' %
          (len(cases), ' (every %d-th)' % every if every > 1 else ''))
    print('%-14s %6s %6s %6s %9s %9s %9s %9s' % ('system', 'extrap', 'cases', 'ceaNC', 'max dx',
                                                 'dH kJ/kg', 'dS rel', 'dV rel'))
    for name in order:
        st = stats[name]
        print('%-14s %6d %6d %6d %9.1e %9.2e %9.1e %9.1e' % (
            name, st['ext'], st['n'], st['nc'], st['dx'][0], st['dh'][0], st['ds'][0], st['dv'][0]))
    print('extrap: cases left out, a condensed species present beyond its tabulated range;\n'
          'ceaNC: cases CEA did not converge; dx: mol fraction in the whole mixture;\n'
          'dV: of the gas volume (CEA gives condensed species no volume).')
    print('\nLargest deviations:')
    for name in order:
        st = stats[name]
        for key, label in (('dx', 'x'), ('dh', 'H'), ('ds', 'S'), ('dv', 'V')):
            if st[key][1]:
                print('  %-14s %s  %s' % (name, label, st[key][1]))


if __name__ == '__main__':
    main()
