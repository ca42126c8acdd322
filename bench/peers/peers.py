#!/usr/bin/env python3
"""The player beside mpg123, mpv and gst-launch playbin on one MP3 and one
null sink: CPU per minute of playback, peak resident memory, start (or the
click on Play) to the first sound at the sink, start to window shown, idle CPU.
Run through peers.sh, which starts the display and the sound server."""
import argparse, array, os, signal, statistics, subprocess, threading, time

HZ = os.sysconf("SC_CLK_TCK")
PLAY = (40, 184)   # centre of the Play button in the window
OPEN = (336, 48)   # centre of the Open button


def now_ns():
    return time.monotonic_ns()


class Monitor:
    """Reads the null sink's monitor all the time; tells when sound first came after a mark."""

    def __init__(self, server):
        self.rate = 44100
        self.proc = subprocess.Popen(
            ["parec", "--server=" + server, "-d", "null.monitor", "--raw", "--format=s16le",
             "--rate=44100", "--channels=2", "--latency-msec=5"], stdout=subprocess.PIPE)
        self.lock = threading.Lock()
        self.armed_at = None
        self.heard_at = None
        threading.Thread(target=self.read, daemon=True).start()

    def read(self):
        chunk = 441 * 4 // 2  # 5 ms
        while True:
            data = self.proc.stdout.read(chunk)
            t = now_ns()
            if not data:
                return
            samples = array.array("h", data)
            with self.lock:
                if self.armed_at is None or self.heard_at is not None:
                    continue
                for i, s in enumerate(samples):
                    if abs(s) > 300:  # about -40 dBFS
                        frames_after = (len(samples) - i) // 2
                        self.heard_at = t - frames_after * 1_000_000_000 // self.rate
                        break

    def arm(self):
        with self.lock:
            self.armed_at, self.heard_at = now_ns(), None

    def wait(self, timeout_s=10):
        end = time.monotonic() + timeout_s
        while time.monotonic() < end:
            with self.lock:
                if self.heard_at is not None:
                    return self.heard_at
            time.sleep(0.002)
        return None

    def silence(self, seconds=0.3):
        """Waits until the sink has been quiet for a while (the last run's tail)."""
        while True:
            self.arm()
            if self.wait(seconds) is None:
                return


def cpu_s(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / HZ  # utime + stime


def peak_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True, stdout=subprocess.DEVNULL)


def click(window, xy):
    xdotool("mousemove", "--window", window, str(xy[0]), str(xy[1]), "click", "1")


def start_program(args, env):
    """Starts the player; gives (process, window id, start to map in ms)."""
    waiter = subprocess.Popen([args.window_mapped], stdout=subprocess.PIPE, text=True)
    assert waiter.stdout.readline().strip() == "ready"
    t0 = now_ns()
    proc = subprocess.Popen([args.program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    line = waiter.stdout.readline().split()
    waiter.wait()
    return proc, line[1], (int(line[0]) - t0) / 1e6


def measure(name, args, env, mon):
    mon.silence()
    row = {}
    if name == "program":
        proc, window, row["window_ms"] = start_program(args, env)
        time.sleep(1.0)
        click(window, OPEN)
        time.sleep(1.0)
        xdotool("type", "--delay", "2", args.mp3)
        xdotool("key", "Return")
        time.sleep(args.open_to_play)
        mon.arm()
        click(window, PLAY)  # Qt clicks on release: the moment xdotool is done
        t0 = now_ns()
    else:
        cmd = {
            "mpg123": ["mpg123", "-q", "-o", "pulse", args.mp3],
            "mpv": ["mpv", "--no-config", "--no-video", "--really-quiet", "--ao=pulse", args.mp3],
            "gst-launch": ["gst-launch-1.0", "-q", "playbin", "uri=file://" + args.mp3],
            # The program's own pipeline and sink settings, without window, runtime or ticks.
            "pipeline": ["gst-launch-1.0", "-q", "filesrc", "location=" + args.mp3, "!", "decodebin", "!",
                         "audioconvert", "!", "audioresample", "!", "pulsesink", "buffer-time=400000",
                         "latency-time=100000"],
        }[name]
        mon.arm()
        t0 = now_ns()
        proc = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    heard = mon.wait()
    row["first_sound_ms"] = (heard - t0) / 1e6 if heard else float("nan")
    time.sleep(args.settle)
    c0, w0 = cpu_s(proc.pid), time.monotonic()
    time.sleep(args.play)
    c1, w1 = cpu_s(proc.pid), time.monotonic()
    row["cpu_s_per_min"] = (c1 - c0) / (w1 - w0) * 60
    row["peak_mb"] = peak_kb(proc.pid) / 1024
    proc.send_signal(signal.SIGTERM)
    proc.wait(timeout=10)
    return row


def idle(args, env):
    proc, _, window_ms = start_program(args, env)
    time.sleep(args.settle)
    c0, w0 = cpu_s(proc.pid), time.monotonic()
    time.sleep(args.idle)
    c1, w1 = cpu_s(proc.pid), time.monotonic()
    proc.send_signal(signal.SIGTERM)
    proc.wait(timeout=10)
    return {"idle_cpu_pct": (c1 - c0) / (w1 - w0) * 100, "window_ms": window_ms}


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--program", required=True)
    p.add_argument("--window-mapped", required=True)
    p.add_argument("--mp3", required=True)
    p.add_argument("--server", required=True)
    p.add_argument("--rounds", type=int, default=5)
    p.add_argument("--play", type=float, default=60, help="seconds of playback measured per run")
    p.add_argument("--settle", type=float, default=3, help="seconds after the first sound before measuring")
    p.add_argument("--idle", type=float, default=30)
    p.add_argument("--program-sink", default="", help="e.g. 'pulsesink server=SERVER provide-clock=false'")
    p.add_argument("--open-to-play", type=float, default=1.0, help="seconds between the open and the click on Play")
    p.add_argument("--players", default="program,mpg123,mpv,gst-launch,pipeline")
    args = p.parse_args()
    env = dict(os.environ, PULSE_SERVER=args.server)
    env.pop("ZORVAK_AUDIO_SINK", None)
    if args.program_sink:  # a sink description for the program only, for experiments
        env["ZORVAK_AUDIO_SINK"] = args.program_sink.replace("SERVER", args.server)
    mon = Monitor(args.server)
    names = args.players.split(",")
    start_program_cold = start_program(args, env)[0]  # a cold start first, so every measured one is warm
    start_program_cold.send_signal(signal.SIGTERM)
    start_program_cold.wait()
    rows = {n: [] for n in names + ["idle"]}
    for r in range(args.rounds):
        order = names[r % len(names):] + names[:r % len(names)]  # alternate who goes first
        for n in order:
            rows[n].append(measure(n, args, env, mon))
            print(n, {k: round(v, 2) for k, v in rows[n][-1].items()}, flush=True)
        rows["idle"].append(idle(args, env))
        print("idle", {k: round(v, 2) for k, v in rows["idle"][-1].items()}, flush=True)

    print(f"\nmedians over {args.rounds} rounds, {args.play:.0f} s of playback measured per run")
    print(f"{'player':12} {'CPU s/min':>10} {'peak MB':>8} {'to sound ms':>12} {'to window ms':>13}")
    for n in names:
        def med(k):
            return statistics.median(x[k] for x in rows[n]) if k in rows[n][0] else float("nan")
        print(f"{n:12} {med('cpu_s_per_min'):10.2f} {med('peak_mb'):8.1f} {med('first_sound_ms'):12.0f}"
              f" {med('window_ms'):13.0f}")
    print(f"program idle, no file open: {statistics.median(x['idle_cpu_pct'] for x in rows['idle']):.2f} % "
          "of one core")
    mon.proc.terminate()


if __name__ == "__main__":
    main()
