"""A second fee estimator, written from the description of the bucketed
estimator alone, and a reader of fee_estimates.dat.

Mode "trace" (default) reads lines from stdin and answers on stdout:
  init <min relay fee per 1000 bytes>
  tx <txid> <entry height> <base fee> <virtual size> <valid 0|1>
                                 a transaction entered the pool
  rm <txid>                      a transaction left the pool
  block <height> <txid>...       a block confirms these pool transactions
                                 (called before they leave the pool)
  est <pool minimum fee>         prints, for every target 1 to 25, one line
                                 "est <target> <median as float.hex> <fee>
                                 <smart fee> <smart target>"
  file                           prints "file <hex>" of the file this state
                                 is written as
Mode "parse" reads the hex of a fee_estimates.dat on stdin and prints its
fields, doubles as float.hex, one per line.
"""
import struct
import sys

sys.path.insert(0, __file__.rsplit("/", 1)[0])
import vtlib  # noqa: E402

MIN_BUCKET_FEERATE = 10.0
MAX_BUCKET_FEERATE = 1e7
FEE_BUCKET_SPACING = 1.1
INF_FEERATE = 2.5e15
MAX_CONFIRM_TARGET = 25
STATS_DECAY = 0.998
MIN_SUCCESS_RATE = 0.95
SUFFICIENT_FEE_TXS = 1.0
U32 = 0xFFFFFFFF


def fee_rate(fee, size):
    """Rate per 1000 bytes, truncated toward zero."""
    if size == 0:
        return 0
    q = abs(fee) * 1000 // size
    return q if fee >= 0 else -q


class Stats:
    def __init__(self, bounds, rows, decay):
        self.decay = decay
        self.bounds = list(bounds)
        b = len(bounds)
        self.conf = [[0.0] * b for _ in range(rows)]
        self.cur_conf = [[0] * b for _ in range(rows)]
        self.unconf = [[0] * b for _ in range(rows)]
        self.old = [0] * b
        self.cur_count = [0] * b
        self.count = [0.0] * b
        self.cur_sum = [0.0] * b
        self.sums = [0.0] * b

    def bucket(self, val):
        for i, bound in enumerate(self.bounds):
            if bound >= val:
                return i
        return len(self.bounds) - 1

    def new_tx(self, height, val):
        b = self.bucket(val)
        self.unconf[height % len(self.unconf)][b] += 1
        return b

    def remove_tx(self, entry_height, best, b):
        ago = (best - entry_height) & U32
        if ago >= 1 << 31:
            ago -= 1 << 32
        if best == 0:
            ago = 0
        if ago < 0:
            return
        if ago >= len(self.unconf):
            if self.old[b] > 0:
                self.old[b] -= 1
        else:
            row = entry_height % len(self.unconf)
            if self.unconf[row][b] > 0:
                self.unconf[row][b] -= 1

    def clear_current(self, height):
        row = height % len(self.unconf)
        for j in range(len(self.bounds)):
            self.old[j] += self.unconf[row][j]
            self.unconf[row][j] = 0
            for r in self.cur_conf:
                r[j] = 0
            self.cur_count[j] = 0
            self.cur_sum[j] = 0.0

    def record(self, blocks, val):
        b = self.bucket(val)
        for t in range(blocks, len(self.cur_conf) + 1):
            self.cur_conf[t - 1][b] += 1
        self.cur_count[b] += 1
        self.cur_sum[b] += val

    def update_averages(self):
        for j in range(len(self.bounds)):
            for i in range(len(self.conf)):
                self.conf[i][j] = self.conf[i][j] * self.decay + self.cur_conf[i][j]
            self.sums[j] = self.sums[j] * self.decay + self.cur_sum[j]
            self.count[j] = self.count[j] * self.decay + self.cur_count[j]

    def median(self, target, sufficient, breakpoint, height):
        """From the highest bucket down: ranges that each gather enough
        transactions and confirm at least `breakpoint` of them; the answer
        is the average rate of the median bucket of the last good range."""
        rows = len(self.unconf)
        n_conf, total, extra = 0.0, 0.0, 0
        top = len(self.bounds) - 1
        near = far = best_near = best_far = top
        found = False
        for b in range(top, -1, -1):
            far = b
            n_conf += self.conf[target - 1][b]
            total += self.count[b]
            for age in range(target, len(self.conf)):
                extra += self.unconf[((height - age) & U32) % rows][b]
            extra += self.old[b]
            if total >= sufficient / (1 - self.decay):
                if n_conf / (total + extra) < breakpoint:
                    break
                found = True
                n_conf, total, extra = 0.0, 0.0, 0
                best_near, best_far = near, far
                near = b - 1
        lo, hi = min(best_near, best_far), max(best_near, best_far)
        tx_sum = 0.0
        for j in range(lo, hi + 1):
            tx_sum += self.count[j]
        if not found or tx_sum == 0:
            return -1.0
        tx_sum = tx_sum / 2
        for j in range(lo, hi + 1):
            if self.count[j] < tx_sum:
                tx_sum -= self.count[j]
            else:
                return self.sums[j] / self.count[j]
        return -1.0

    def serialize(self):
        def vec(v):
            return vtlib.compact_size(len(v)) + b"".join(struct.pack("<d", x) for x in v)
        out = struct.pack("<d", self.decay) + vec(self.bounds) + vec(self.sums) + vec(self.count)
        out += vtlib.compact_size(len(self.conf)) + b"".join(vec(r) for r in self.conf)
        return out


class Estimator:
    def __init__(self, min_relay):
        rate = max(min_relay, int(MIN_BUCKET_FEERATE))
        bounds = []
        x = float(rate)
        while x <= MAX_BUCKET_FEERATE:
            bounds.append(x)
            x *= FEE_BUCKET_SPACING
        bounds.append(INF_FEERATE)
        self.stats = Stats(bounds, MAX_CONFIRM_TARGET, STATS_DECAY)
        self.best = 0
        self.tracked = {}  # txid -> (entry height, bucket)
        self.info = {}     # txid -> (entry height, rate) of every pool tx

    def add(self, txid, height, fee, size, valid):
        rate = fee_rate(fee, size)
        self.info[txid] = (height, rate)
        if txid in self.tracked or height != self.best or not valid:
            return
        self.tracked[txid] = (height, self.stats.new_tx(height, float(rate)))

    def remove(self, txid):
        t = self.tracked.pop(txid, None)
        if t is None:
            return False
        self.stats.remove_tx(t[0], self.best, t[1])
        return True

    def block(self, height, txids):
        if height <= self.best:
            return
        self.best = height
        self.stats.clear_current(height)
        for txid in txids:
            if not self.remove(txid):
                continue
            entry_height, rate = self.info[txid]
            blocks = (height - entry_height) & U32
            if blocks >= 1 << 31:
                blocks -= 1 << 32
            if blocks <= 0:
                continue
            self.stats.record(blocks, float(rate))
        self.stats.update_averages()

    def median(self, target):
        return self.stats.median(target, SUFFICIENT_FEE_TXS, MIN_SUCCESS_RATE, self.best)

    def fee(self, target):
        if target <= 1 or target > MAX_CONFIRM_TARGET:
            return 0
        m = self.median(target)
        return 0 if m < 0 else int(m)

    def smart_fee(self, target, pool_min):
        if target <= 0 or target > MAX_CONFIRM_TARGET:
            return 0, target
        t = 2 if target == 1 else target
        m = -1.0
        while m < 0 and t <= MAX_CONFIRM_TARGET:
            m = self.median(t)
            t += 1
        found = t - 1
        if pool_min > 0 and pool_min > m:
            return pool_min, found
        return (0 if m < 0 else int(m)), found

    def file(self):
        return struct.pack("<iii", 139900, 3000000, self.best) + self.stats.serialize()


def trace():
    est = None
    for line in sys.stdin:
        f = line.split()
        if not f:
            continue
        if f[0] == "init":
            est = Estimator(int(f[1]))
        elif f[0] == "tx":
            est.add(f[1], int(f[2]), int(f[3]), int(f[4]), f[5] == "1")
        elif f[0] == "rm":
            est.remove(f[1])
            est.info.pop(f[1], None)
        elif f[0] == "block":
            est.block(int(f[1]), f[2:])
        elif f[0] == "est":
            pool_min = int(f[1])
            for t in range(1, MAX_CONFIRM_TARGET + 1):
                m = est.median(t)
                smart, at = est.smart_fee(t, pool_min)
                print("est %d %s %d %d %d" % (t, m.hex(), est.fee(t), smart, at))
        elif f[0] == "file":
            print("file " + est.file().hex())


def parse():
    """Prints the fields of a fee_estimates.dat, old format included."""
    r = vtlib.Reader(bytes.fromhex(sys.stdin.read().strip()))
    required, writer, best = r.i32(), r.i32(), r.i32()
    print("required %d" % required)
    print("writer %d" % writer)
    print("best %d" % best)

    def d():
        return struct.unpack("<d", r.take(8))[0]

    def vec():
        return [d() for _ in range(r.compact())]

    blocks = 2 if writer < 139900 else 1
    for _ in range(blocks):
        print("decay " + d().hex())
        print("bounds " + " ".join(x.hex() for x in vec()))
        print("sums " + " ".join(x.hex() for x in vec()))
        print("counts " + " ".join(x.hex() for x in vec()))
        rows = r.compact()
        print("rows %d" % rows)
        for _ in range(rows):
            print("row " + " ".join(x.hex() for x in vec()))
    print("end %d" % (1 if r.done() else 0))


if __name__ == "__main__":
    parse() if len(sys.argv) > 1 and sys.argv[1] == "parse" else trace()
