#!/usr/bin/env python3
"""The player beside mpg123, mpv and gst-launch playbin on one MP3 and one
null sink, the sink kept busy by a silent stream and also left idle: CPU per
minute of playback, context switches, per-thread CPU and wake-ups, peak
resident memory, the click on Play (its release) or the start to the first
sound at the sink, start to window shown, idle and paused CPU.
Run through peers.sh, which starts the display and the sound server."""
import argparse, array, ctypes, json, os, signal, statistics, subprocess, threading, time

HZ = os.sysconf("SC_CLK_TCK")
PLAY = (40, 184)   # centre of the Play button in the window
PAUSE = (120, 184)
OPEN = (336, 48)   # centre of the Open button


def now_ns():
    return time.monotonic_ns()


class Monitor:
    """Reads the null sink's monitor from start() to stop(); tells when sound first came after start.
    Its 5 ms blocks keep the sink busy while it runs, so it runs only up to the first sound."""

    def __init__(self, server):
        self.server = server
        self.rate = 44100
        self.proc = None

    def start(self):
        self.lock = threading.Lock()
        self.heard_at = None
        self.reading = threading.Event()
        self.proc = subprocess.Popen(
            ["parec", "--server=" + self.server, "-d", "null.monitor", "--raw", "--format=s16le",
             "--rate=44100", "--channels=2", "--latency-msec=5"], stdout=subprocess.PIPE)
        threading.Thread(target=self.read, args=(self.proc,), daemon=True).start()
        if not self.reading.wait(5):
            raise RuntimeError("the sink's monitor gives nothing")
        # The last run's tail, if any, is over before anything is timed.
        while True:
            with self.lock:
                self.heard_at = None
            time.sleep(0.3)
            with self.lock:
                if self.heard_at is None:
                    return

    def read(self, proc):
        chunk = 441 * 4 // 2  # 5 ms
        while True:
            data = proc.stdout.read(chunk)
            t = now_ns()
            if not data:
                return
            self.reading.set()
            samples = array.array("h", data)
            with self.lock:
                if self.heard_at is not None:
                    continue
                for i, s in enumerate(samples):
                    if abs(s) > 300:  # about -40 dBFS
                        frames_after = (len(samples) - i) // 2
                        self.heard_at = t - frames_after * 1_000_000_000 // self.rate
                        break

    def wait(self, timeout_s=10):
        end = time.monotonic() + timeout_s
        while time.monotonic() < end:
            with self.lock:
                if self.heard_at is not None:
                    return self.heard_at
            time.sleep(0.002)
        return None

    def stop(self):
        if self.proc:
            self.proc.terminate()
            self.proc.wait()
            self.proc = None


class Sink:
    """The null sink either kept busy by a silent 20 ms loopback, or left idle."""

    def __init__(self, server):
        self.server = server
        self.module = None

    def pactl(self, *args):
        return subprocess.run(["pactl", "--server=" + self.server, *args], check=True,
                              capture_output=True, text=True).stdout.strip()

    def set(self, mode):
        if mode == "busy" and self.module is None:
            self.module = self.pactl("load-module", "module-loopback", "source=null_silence", "sink=null",
                                     "latency_msec=20", "source_dont_move=true", "sink_dont_move=true")
            time.sleep(2.5)  # the idle sink's last long block
        elif mode == "idle" and self.module is not None:
            self.pactl("unload-module", self.module)
            self.module = None
            time.sleep(0.5)


# ---- what /proc says about a process and its threads

def read_stat(path):
    with open(path) as f:
        text = f.read()
    name = text[text.index("(") + 1:text.rindex(")")]
    fields = text.rsplit(")", 1)[1].split()
    return name, (int(fields[11]) + int(fields[12])) / HZ  # utime + stime


def read_switches(path):
    v = n = 0
    with open(path) as f:
        for line in f:
            if line.startswith("voluntary_ctxt_switches:"):
                v = int(line.split()[1])
            elif line.startswith("nonvoluntary_ctxt_switches:"):
                n = int(line.split()[1])
    return v, n


def read_runtime(path):
    """CPU time in seconds from schedstat, which counts in nanoseconds where stat counts in ticks."""
    with open(path) as f:
        return int(f.read().split()[0]) / 1e9


def snapshot(pid):
    """Per thread: name, CPU s, voluntary and involuntary switches."""
    threads = {}
    try:
        tids = os.listdir(f"/proc/{pid}/task")
    except FileNotFoundError:
        return threads
    for tid in tids:
        try:
            name, _ = read_stat(f"/proc/{pid}/task/{tid}/stat")
            cpu = read_runtime(f"/proc/{pid}/task/{tid}/schedstat")
            v, n = read_switches(f"/proc/{pid}/task/{tid}/status")
        except (FileNotFoundError, ProcessLookupError, ValueError):
            continue
        # The leader is named after the binary: one name for every build.
        threads[tid] = ("main" if tid == str(pid) else name, cpu, v, n)
    return threads


def process_cpu(pid):
    """CPU s of the threads alive now."""
    return sum(t[1] for t in snapshot(pid).values())


def process_switches(pid, snap):
    """Switches of all threads (exited threads' own counts are gone; /proc/PID/status is the leader's)."""
    return sum(v + n for (_, _, v, n) in snap.values())


def peak_kb(pid, key="VmHWM:"):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(key):
                return int(line.split()[1])
    return 0


def smaps_summary(pid):
    """Resident kB by mapping name: (rss, private, shared, anonymous), largest first."""
    by = {}
    name = None
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            head = line.split()
            if not head:
                continue
            if not head[0].endswith(":") or "-" in head[0]:
                name = head[5] if len(head) > 5 else "[anon]"
                by.setdefault(name, [0, 0, 0, 0])
                continue
            key = head[0]
            if key == "Rss:":
                by[name][0] += int(head[1])
            elif key in ("Private_Clean:", "Private_Dirty:"):
                by[name][1] += int(head[1])
            elif key in ("Shared_Clean:", "Shared_Dirty:"):
                by[name][2] += int(head[1])
            elif key == "Anonymous:":
                by[name][3] += int(head[1])
    return sorted(by.items(), key=lambda kv: -kv[1][0])


def write_smaps(path, label, pid):
    rows = smaps_summary(pid)
    total = [sum(v[i] for _, v in rows) for i in range(4)]
    pss = 0
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            if line.startswith("Pss:"):
                pss = int(line.split()[1])
    with open(path, "a") as f:
        f.write(f"== {label}: rss {total[0]} kB, pss {pss}, private {total[1]}, shared {total[2]}, "
                f"anonymous {total[3]}\n")
        f.write("     rss  private   shared     anon  mapping\n")
        for name, v in rows:
            if v[0] >= 16:
                f.write(f"{v[0]:8d} {v[1]:8d} {v[2]:8d} {v[3]:8d}  {name}\n")


def reset_peak(pid):
    """From now on VmHWM is the peak from here (needs root or the same user)."""
    try:
        with open(f"/proc/{pid}/clear_refs", "w") as f:
            f.write("5")
        return True
    except OSError:
        return False


class Window:
    """CPU, switches and per-thread figures of one process over a span of time."""

    def __init__(self, pid, others):
        self.pid, self.others = pid, others
        self.t0 = time.monotonic()
        self.s0 = snapshot(pid)
        self.o0 = {k: process_cpu(p) for k, p in others.items() if p}

    def close(self):
        t1 = time.monotonic()
        s1 = snapshot(self.pid)
        o1 = {k: process_cpu(p) for k, p in self.others.items() if p}
        span = t1 - self.t0
        switches = 0
        cpu_total = 0.0
        threads = {}
        for tid, (name, cpu, v, n) in s1.items():
            _, cpu0, v0, n0 = self.s0.get(tid, (name, 0.0, 0, 0))
            t = threads.setdefault(name, [0.0, 0, 0])
            t[0] += (cpu - cpu0) / span * 60
            t[1] += (v - v0) / span
            t[2] += (n - n0) / span
            switches += (v - v0) + (n - n0)
            cpu_total += cpu - cpu0
        # Threads that ended inside the span are missed: in steady playback none do.
        row = {"cpu_s_per_min": cpu_total / span * 60, "cpu_pct": cpu_total / span * 100}
        row["switches_per_s"] = switches / span
        row["threads"] = threads
        for k, c in o1.items():
            row[k + "_s_per_min"] = (c - self.o0[k]) / span * 60
        return row


# ---- X input with the time of the release

class X:
    """Presses and releases through XTest, timing the release itself rather than a tool's return."""

    def __init__(self):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.dpy = self.x11.XOpenDisplay(None)
        if not self.dpy:
            raise RuntimeError("no display")

    def button(self, press):
        self.xtst.XTestFakeButtonEvent(self.dpy, 1, 1 if press else 0, 0)
        self.x11.XSync(self.dpy, 0)  # the server has the event when this returns
        return now_ns()


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True, stdout=subprocess.DEVNULL)


def click(window, xy):
    xdotool("mousemove", "--window", window, str(xy[0]), str(xy[1]), "click", "1")


def release_on(x, window, xy):
    """Moves to the button, presses, waits a human-like 80 ms, releases; gives the release time."""
    xdotool("mousemove", "--window", window, str(xy[0]), str(xy[1]))
    x.button(True)
    time.sleep(0.08)
    return x.button(False)


def start_program(args, env, binary=None):
    """Starts the player; gives (process, window id, start to map in ms)."""
    waiter = subprocess.Popen([args.window_mapped], stdout=subprocess.PIPE, text=True)
    assert waiter.stdout.readline().strip() == "ready"
    t0 = now_ns()
    proc = subprocess.Popen([binary or args.program], env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    line = waiter.stdout.readline().split()
    waiter.wait()
    return proc, line[1], (int(line[0]) - t0) / 1e6


def peer_command(name, args):
    return {
        "mpg123": ["mpg123", "-q", "-o", "pulse", args.mp3],
        "mpv": ["mpv", "--no-config", "--no-video", "--really-quiet", "--ao=pulse", args.mp3],
        "gst-launch": ["gst-launch-1.0", "-q", "playbin", "uri=file://" + args.mp3],
        # The program's own pipeline and sink settings, without window, runtime or ticks.
        "pipeline": ["gst-launch-1.0", "-q", *args.pipeline.replace("FILE", args.mp3).split()],
    }[name]


def measure(name, args, env, mon, x, others):
    row = {}
    mon.start()
    if name.startswith("program"):
        binary = args.builds.get(name, args.program)
        proc, window, row["window_ms"] = start_program(args, env, binary)
        time.sleep(1.0)
        if args.smaps:
            write_smaps(args.smaps, name + ", window up", proc.pid)
        click(window, OPEN)
        time.sleep(1.0)
        xdotool("type", "--delay", "2", args.mp3)
        xdotool("key", "Return")
        time.sleep(args.open_to_play)
        if args.smaps:
            write_smaps(args.smaps, name + ", file open, dialog closed", proc.pid)
        t0 = release_on(x, window, PLAY)  # Qt clicks on the release
    else:
        t0 = now_ns()
        proc = subprocess.Popen(peer_command(name, args), env=env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
    heard = mon.wait()
    mon.stop()
    row["first_sound_ms"] = (heard - t0) / 1e6 if heard else float("nan")
    time.sleep(args.settle)
    row["peak_mb"] = peak_kb(proc.pid) / 1024  # the whole life so far, file dialog included
    reset_peak(proc.pid)
    w = Window(proc.pid, others)
    time.sleep(args.play)
    row.update(w.close())
    row["playing_peak_mb"] = peak_kb(proc.pid) / 1024
    if args.smaps and name.startswith("program"):
        write_smaps(args.smaps, name + ", playing", proc.pid)
    row["peak_mb"] = max(row["peak_mb"], row["playing_peak_mb"])
    if name.startswith("program"):
        click(window, PAUSE)
        time.sleep(args.settle)
        w = Window(proc.pid, {})
        time.sleep(args.paused)
        row["paused_cpu_pct"] = w.close()["cpu_pct"]
    proc.send_signal(signal.SIGTERM)
    proc.wait(timeout=10)
    return row


def idle(args, env, others):
    proc, _, window_ms = start_program(args, env)
    time.sleep(args.settle)
    w = Window(proc.pid, others)
    time.sleep(args.idle)
    row = w.close()
    proc.send_signal(signal.SIGTERM)
    proc.wait(timeout=10)
    return {"idle_cpu_pct": row["cpu_pct"], "idle_switches_per_s": row["switches_per_s"],
            "window_ms": window_ms, "threads": row["threads"]}


def spread(values, fmt):
    values = [v for v in values if v == v]
    if not values:
        return "–"
    m = statistics.median(values)
    if len(values) == 1:
        return format(m, fmt)
    return f"{format(m, fmt)} ({format(min(values), fmt)}–{format(max(values), fmt)})"


def report(rows, names, sinks, args):
    out = []
    out.append(f"Medians (min–max) over {args.rounds} rounds, {args.play:.0f} s of playback measured per run; "
               "× = the ratio to mpg123 in the same round and sink.\n")
    for sink in sinks:
        out.append(f"### {sink} sink\n")
        out.append("| player | CPU s per min | × mpg123 | switches / s | × mpg123 | peak MB | peak MB playing "
                   "| to first sound ms | server CPU s per min | X CPU s per min |")
        out.append("| --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: |")
        base = rows[(sink, "mpg123")] if "mpg123" in names else None
        for n in names:
            rs = rows[(sink, n)]
            def col(k, fmt):
                return spread([r.get(k, float("nan")) for r in rs], fmt)
            def ratio(k):
                if not base:
                    return "–"
                return spread([r[k] / b[k] for r, b in zip(rs, base) if b[k] > 0], ".2f")
            out.append(f"| {n} | {col('cpu_s_per_min', '.3f')} | {ratio('cpu_s_per_min')} "
                       f"| {col('switches_per_s', '.0f')} | {ratio('switches_per_s')} "
                       f"| {col('peak_mb', '.1f')} | {col('playing_peak_mb', '.1f')} "
                       f"| {col('first_sound_ms', '.0f')} | {col('pulse_s_per_min', '.3f')} "
                       f"| {col('x_s_per_min', '.3f')} |")
        out.append("")
        for n in names:
            if n not in args.thread_players.split(","):
                continue
            rs = rows[(sink, n)]
            out.append(f"Threads of {n}, {sink} sink:\n")
            out.append("| thread | CPU s per min | voluntary / s | involuntary / s |")
            out.append("| --- | ---: | ---: | ---: |")
            names_seen = sorted({t for r in rs for t in r["threads"]},
                                key=lambda t: -statistics.median(r["threads"].get(t, [0])[0] for r in rs))
            for t in names_seen:
                vals = [r["threads"].get(t, [0.0, 0, 0]) for r in rs]
                out.append(f"| {t} | {spread([v[0] for v in vals], '.3f')} | {spread([v[1] for v in vals], '.1f')} "
                           f"| {spread([v[2] for v in vals], '.1f')} |")
            out.append("")
        for n in names:
            if n.startswith("program"):
                out.append(f"{n} paused: " + spread([r.get("paused_cpu_pct", float("nan"))
                                                    for r in rows[(sink, n)]], ".3f") + " % of one core\n")
    if rows.get("idle"):
        out.append("Program with no file open: " + spread([r["idle_cpu_pct"] for r in rows["idle"]], ".3f")
                   + " % of one core, " + spread([r["idle_switches_per_s"] for r in rows["idle"]], ".1f")
                   + " switches / s; start to window " + spread([r["window_ms"] for r in rows["idle"]], ".0f")
                   + " ms\n")
    return "\n".join(out)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--program", required=True)
    p.add_argument("--before", action="append", default=[],
                   help="another build of the program, measured as program-before; given again, "
                   "as program-before2, program-before3 ...")
    p.add_argument("--window-mapped", required=True)
    p.add_argument("--mp3", required=True)
    p.add_argument("--server", required=True)
    p.add_argument("--server-pid", type=int, default=0)
    p.add_argument("--x-pid", type=int, default=0)
    p.add_argument("--rounds", type=int, default=3)
    p.add_argument("--play", type=float, default=60, help="seconds of playback measured per run")
    p.add_argument("--settle", type=float, default=3, help="seconds after the first sound before measuring")
    p.add_argument("--idle", type=float, default=30)
    p.add_argument("--paused", type=float, default=15)
    p.add_argument("--sinks", default="busy,idle")
    p.add_argument("--program-sink", default="", help="e.g. 'pulsesink server=SERVER provide-clock=false'")
    p.add_argument("--open-to-play", type=float, default=1.0, help="seconds between the open and the click on Play")
    p.add_argument("--players", default="program,mpg123,mpv,gst-launch,pipeline")
    p.add_argument("--thread-players", default="program,pipeline,mpg123")
    p.add_argument("--pipeline", default="filesrc location=FILE ! decodebin ! audioconvert ! audioresample ! "
                   "pulsesink buffer-time=400000 latency-time=100000",
                   help="the program's pipeline for gst-launch; FILE is the MP3")
    p.add_argument("--json", default="", help="also write every run here")
    p.add_argument("--smaps", default="", help="append the program's resident kB by mapping, while playing, here")
    args = p.parse_args()
    env = dict(os.environ, PULSE_SERVER=args.server)
    env.pop("ZORVAK_AUDIO_SINK", None)
    if args.program_sink:  # a sink description for the program only, for experiments
        env["ZORVAK_AUDIO_SINK"] = args.program_sink.replace("SERVER", args.server)
    others = {"pulse": args.server_pid, "x": args.x_pid}
    mon = Monitor(args.server)
    sink = Sink(args.server)
    x = X()
    names = args.players.split(",")
    args.builds = {}
    for i, binary in enumerate(args.before):
        name = "program-before" + (str(i + 1) if i else "")
        args.builds[name] = binary
        names.insert(1 + i, name)
        args.thread_players += "," + name
    sinks = args.sinks.split(",")
    cold = start_program(args, env)[0]  # a cold start first, so every measured one is warm
    cold.send_signal(signal.SIGTERM)
    cold.wait()
    rows = {(s, n): [] for s in sinks for n in names}
    rows["idle"] = []
    log = open(args.json, "w") if args.json else None
    for r in range(args.rounds):
        for si, s in enumerate(sinks if r % 2 == 0 else reversed(sinks)):
            sink.set(s)
            k = (r + si) % len(names)
            order = names[k:] + names[:k]  # alternate who goes first
            for n in order:
                row = measure(n, args, env, mon, x, others)
                rows[(s, n)].append(row)
                if log:
                    log.write(json.dumps({"round": r, "sink": s, "player": n, **row}) + "\n")
                    log.flush()
                print(s, n, {k: round(v, 3) for k, v in row.items() if not isinstance(v, dict)}, flush=True)
        row = idle(args, env, others)
        rows["idle"].append(row)
        print("idle", {k: round(v, 3) for k, v in row.items() if not isinstance(v, dict)}, flush=True)
    sink.set("busy")
    print()
    print(report(rows, names, sinks, args))


if __name__ == "__main__":
    main()
