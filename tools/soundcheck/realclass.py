"""Per family, a classifier that tells the family's real recordings from synthetic controls.

Plain distances on the texture statistics cannot tell dense textures (rain, a wood) from noise:
real recordings of one family differ from each other as much as noise differs from them. What
does tell them apart is a particular combination of statistics, which a logistic regression on
the pooled, scaled statistics (realref.Family.features) finds: trained per family on stretches of
its recordings against noises, modulated noise and textbook procedural sounds (controls.py), each
also through a lossy codec. Its few hundred weights are committed beside the figures.

It is validated by leaving out one source at a time (a recording, or a kind of control with all
its draws and codings), training on the rest and asking it about what was left out; the result
is committed too, so that `soundcheck.py --real` says for which families it holds.
"""

import numpy as np

import controls

L2 = 1.0  # ridge on the weights, per training example
SEEDS = (1, 2)


def fit(features, labels, l2=L2, steps=50):
    """Logistic regression by Newton's method, each class weighing the same in all."""
    x = np.hstack([features, np.ones((len(features), 1))])
    y = np.asarray(labels, dtype=float)
    weight = np.where(y > 0, 0.5 / max(y.sum(), 1), 0.5 / max((1 - y).sum(), 1))
    ridge = l2 * np.eye(x.shape[1]) / len(y)
    ridge[-1, -1] = 0.0
    w = np.zeros(x.shape[1])
    for _ in range(steps):
        p = 1 / (1 + np.exp(-np.clip(x @ w, -30, 30)))
        gradient = x.T @ (weight * (p - y)) + ridge @ w
        hessian = (x * (weight * p * (1 - p))[:, None]).T @ x + ridge + 1e-9 * np.eye(x.shape[1])
        step = np.linalg.solve(hessian, gradient)
        w -= step
        if np.max(np.abs(step)) < 1e-8:
            break
    return w


def probability(w, features):
    features = np.atleast_2d(features)
    return 1 / (1 + np.exp(-np.clip(features @ w[:-1] + w[-1], -30, 30)))


def control_statistics(family, band, log=print):
    """Statistics of every control in the family's band: {kind: [vectors]} (each seed plain and
    through the codec)."""
    import realref

    rate = controls.control_rate(band)
    out = {}
    for kind, make in {**controls.CONTROLS, **controls.PROCEDURAL}.items():
        vectors = []
        for seed in SEEDS:
            x = make(realref.SEGMENT_S, rate, seed)
            for sound in (x, controls.through_codec(x, rate)):
                vectors.append(realref.segment_statistics(sound, rate, band)[0].values)
        out[kind] = vectors
        log(f"    {family}: {kind}")
    return out


def train(family, real_segments, control_vectors):
    """Weights from every source, and the leave-one-source-out result: per source, the share
    of its stretches the classifier trained without it puts on the right side."""
    sources = [(name, segs, 1) for name, segs in real_segments.items()]
    sources += [(kind, segs, 0) for kind, segs in control_vectors.items()]

    def data(without=None):
        rows = [(family.features(v), label) for name, segs, label in sources if name != without
                for v in segs]
        return np.array([r[0] for r in rows]), np.array([r[1] for r in rows])

    validation = []
    for name, segs, label in sources:
        x, y = data(without=name)
        if y.sum() == 0:
            validation.append({"source": name, "real": bool(label), "right": None})
            continue
        p = probability(fit(x, y), np.array([family.features(v) for v in segs]))
        right = float(np.mean((p >= 0.5) == bool(label)))
        validation.append({"source": name, "real": bool(label), "right": round(right, 3)})
    x, y = data()
    return fit(x, y), validation
