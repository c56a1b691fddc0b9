#!/usr/bin/env python3
"""Reference values for the ensemble's random streams, computed without the C++ library:
std::seed_seq::generate and the seeding and output of std::mt19937_64 as the C++ standard
writes them. Prints the first outputs and uniforms for the seeds the tests use.
Usage: python3 tests/ensemble/mt_reference.py"""

M32 = 0xFFFFFFFF
M64 = 0xFFFFFFFFFFFFFFFF


def seed_seq_generate(v, n):
    b = [0x8B8B8B8B] * n
    s = len(v)
    t = 11 if n >= 623 else 7 if n >= 68 else 5 if n >= 39 else 3 if n >= 7 else (n - 1) // 2
    p = (n - t) // 2
    q = p + t
    m = max(s + 1, n)
    T = lambda x: x ^ (x >> 27)
    for k in range(m):
        r1 = (1664525 * T(b[k % n] ^ b[(k + p) % n] ^ b[(k - 1) % n])) & M32
        if k == 0:
            r2 = r1 + s
        elif k <= s:
            r2 = r1 + k % n + v[k - 1]
        else:
            r2 = r1 + k % n
        r2 &= M32
        b[(k + p) % n] = (b[(k + p) % n] + r1) & M32
        b[(k + q) % n] = (b[(k + q) % n] + r2) & M32
        b[k % n] = r2
    for k in range(m, m + n):
        r3 = (1566083941 * T((b[k % n] + b[(k + p) % n] + b[(k - 1) % n]) & M32)) & M32
        r4 = (r3 - k % n) & M32
        b[(k + p) % n] ^= r3
        b[(k + q) % n] ^= r4
        b[k % n] = r4
    return b


class MT64:
    n, m, r = 312, 156, 31
    a = 0xB5026F5AA96619E9
    u, d, s, b, t, c, l = 29, 0x5555555555555555, 17, 0x71D67FFFEDA60000, 37, 0xFFF7EEE000000000, 43

    def __init__(self, state):
        self.x = state
        self.i = self.n

    @classmethod
    def from_int(cls, seed):
        x = [seed & M64]
        for i in range(1, cls.n):
            x.append((6364136223846793005 * (x[-1] ^ (x[-1] >> 62)) + i) & M64)
        return cls(x)

    @classmethod
    def from_seed_seq(cls, v):
        a = seed_seq_generate(v, cls.n * 2)
        x = [a[2 * i] | (a[2 * i + 1] << 32) for i in range(cls.n)]
        if (x[0] >> cls.r) == 0 and all(e == 0 for e in x[1:]):
            x[0] = 1 << 63
        return cls(x)

    def __call__(self):
        if self.i >= self.n:
            upper, lower = (~((1 << self.r) - 1)) & M64, (1 << self.r) - 1
            for k in range(self.n):
                y = (self.x[k] & upper) | (self.x[(k + 1) % self.n] & lower)
                self.x[k] = self.x[(k + self.m) % self.n] ^ (y >> 1) ^ (self.a if y & 1 else 0)
            self.i = 0
        z = self.x[self.i]
        self.i += 1
        z ^= (z >> self.u) & self.d
        z ^= (z << self.s) & self.b
        z ^= (z << self.t) & self.c
        z ^= z >> self.l
        return z


if __name__ == "__main__":
    g = MT64.from_int(5489)
    for _ in range(9999):
        g()
    assert g() == 9981545732273789042, "the 10000th output of the default engine"
    for seed, record, replicate in [(1, 1, 1), (1, 1, 2), (2**64 - 1, 3, 7)]:
        g = MT64.from_seed_seq([seed & M32, seed >> 32, record, replicate])
        outs = [g() for _ in range(3)]
        print(seed, record, replicate, [hex(o) for o in outs], [repr((o >> 11) * 2.0**-53) for o in outs])
