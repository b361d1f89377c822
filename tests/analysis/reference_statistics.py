#!/usr/bin/env python3
"""The figures of statistics_test.cpp, worked from the textbook definitions in 50-digit
arithmetic (mpmath), independently of the program's code and of Boost: mean, SD (n - 1), SE,
quantiles by R's type 7, the 95 % CI with Student's t, Welch's t-test against the control,
Holm's adjustment and one-way ANOVA. Prints the C++ table rows; run it after changing the data."""
import mpmath as mp

mp.mp.dps = 50
NAN = None

DATA = {  # parameter -> group -> values (None: missing)
    'Fv/Fm': {
        'control': ['0.81', '0.79', '0.83', None, '0.80', '0.82', '0.78'],
        'drought': ['0.71', '0.69', '0.75', '0.62', '0.70'],
        'heat': ['0.77', '0.80', '0.74', '0.79', '0.76', '0.81', '0.73'],
        'single': ['0.66'],
        'flat': ['0.5', '0.5', '0.5'],
        'empty': [None, None],
    },
    'Fo': {  # no spread anywhere: t and F undefined
        'control': ['400', '400', '400'],
        'drought': ['450', '450'],
    },
}
CONTROL = 'control'


def t_two_sided(t, df):
    return mp.betainc(df / 2, mp.mpf(1) / 2, 0, df / (df + t * t), regularized=True)


def t_quantile_975(df):
    return mp.findroot(lambda t: t_two_sided(t, df) - mp.mpf('0.05'), 2)


def f_upper(f, d1, d2):
    return mp.betainc(d2 / 2, d1 / 2, 0, d2 / (d2 + d1 * f), regularized=True)


def quantile7(xs, p):
    xs = sorted(xs)
    h = (len(xs) - 1) * p
    lo = int(mp.floor(h))
    if lo + 1 >= len(xs):
        return xs[lo]
    return xs[lo] + (h - lo) * (xs[lo + 1] - xs[lo])


def summary(values):
    xs = [mp.mpf(v) for v in values if v is not None]
    n = len(xs)
    s = {'n': n, 'missing': len(values) - n}
    if n == 0:
        return s
    mean = mp.fsum(xs) / n
    s.update(mean=mean, median=quantile7(xs, mp.mpf('0.5')), q1=quantile7(xs, mp.mpf('0.25')),
             q3=quantile7(xs, mp.mpf('0.75')))
    if n > 1:
        var = mp.fsum((x - mean) ** 2 for x in xs) / (n - 1)
        sd = mp.sqrt(var)
        se = sd / mp.sqrt(n)
        t = t_quantile_975(mp.mpf(n - 1))
        s.update(sd=sd, var=var, se=se, ci_low=mean - t * se, ci_high=mean + t * se)
    return s


def welch(a, c):
    if a['n'] < 2 or c['n'] < 2:
        return None
    va, vc = a['var'] / a['n'], c['var'] / c['n']
    if va + vc == 0:
        return None
    t = (a['mean'] - c['mean']) / mp.sqrt(va + vc)
    df = (va + vc) ** 2 / (va ** 2 / (a['n'] - 1) + vc ** 2 / (c['n'] - 1))
    return {'t': t, 'df': df, 'p': t_two_sided(t, df)}


def holm(ps):
    idx = sorted((i for i, p in enumerate(ps) if p is not None), key=lambda i: ps[i])
    m, out, run = len(idx), [None] * len(ps), mp.mpf(0)
    for rank, i in enumerate(idx):
        run = max(run, min(mp.mpf(1), (m - rank) * ps[i]))
        out[i] = run
    return out


def anova(groups):
    gs = [[mp.mpf(v) for v in vs if v is not None] for vs in groups]
    gs = [g for g in gs if g]
    k, n = len(gs), sum(len(g) for g in gs)
    grand = mp.fsum(mp.fsum(g) for g in gs) / n
    between = mp.fsum(len(g) * (mp.fsum(g) / len(g) - grand) ** 2 for g in gs)
    within = mp.fsum(mp.fsum((x - mp.fsum(g) / len(g)) ** 2 for x in g) for g in gs)
    d1, d2 = k - 1, n - k
    if within == 0:
        return {'df_between': d1, 'df_within': d2}
    f = (between / d1) / (within / d2)
    return {'f': f, 'df_between': d1, 'df_within': d2, 'p': f_upper(f, mp.mpf(d1), mp.mpf(d2))}


def fig(x):
    return 'kNaN' if x is None else mp.nstr(x, 17, min_fixed=-30, max_fixed=30)


for parameter, groups in DATA.items():
    sums = {g: summary(v) for g, v in groups.items()}
    tests = {g: welch(s, sums[CONTROL]) for g, s in sums.items() if g != CONTROL}
    names = list(tests)
    adjusted = dict(zip(names, holm([tests[g]['p'] if tests[g] else None for g in names])))
    for g, s in sums.items():
        w = tests.get(g)
        row = [s['n'], s['missing']] + [fig(s.get(k)) for k in
               ('mean', 'sd', 'se', 'median', 'q1', 'q3', 'ci_low', 'ci_high')]
        row += [fig(w and w[k]) for k in ('t', 'df', 'p')] + [fig(adjusted.get(g))]
        print('    {"%s", "%s", %s},' % (parameter, g, ', '.join(str(x) for x in row)))
    a = anova(list(groups.values()))
    print('    // ANOVA %s: {%s}' % (parameter, ', '.join(fig(a.get(k)) for k in
                                                         ('f', 'df_between', 'df_within', 'p'))))
