#!/usr/bin/python3
"""What Harkwell costs as a whole program, beside mpv, on the same sound server.

Playing: CPU seconds per minute of audio of the whole program and of the
PulseAudio server, over the same window of steady playback, for Harkwell and
for `mpv --no-video`, alternating. Idle and paused: wake-ups per second across
all the program's threads (their voluntary context switches, from /proc) and
the server's CPU, beside the server with no client and beside mpv paused.

Usage: program_cpu.py PROGRAM MEDIA_FILE PLAY_SECONDS ROUNDS SERVER_PID [EARLIER_PROGRAM] 3>&1
(run by run_program_cpu_benchmark.sh, which provides the PulseAudio server,
the X display and the D-Bus session). EARLIER_PROGRAM, another build of
Harkwell (an older commit), is measured the same way in the same run. The
figures go to descriptor 3.
"""
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

TICKS = os.sysconf("SC_CLK_TCK")
SETTLE_S = 4.0    # start-up is not what is measured
QUIET_S = 20.0    # length of each idle or paused measurement


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS  # utime, stime


def sleeps_by_thread(pid):
    """Voluntary context switches of each thread, by thread id."""
    sleeps = {}
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/comm" % (pid, task)) as comm:
                name = comm.read().strip()
            with open("/proc/%d/task/%s/status" % (pid, task)) as status:
                for line in status:
                    if line.startswith("voluntary_ctxt_switches:"):
                        sleeps[task] = (name, int(line.split()[1]))
        except OSError:
            pass  # the thread ended meanwhile
    return sleeps


def wakeups(pid, seconds):
    """Wake-ups per second across the process's threads, and the busiest threads."""
    before = sleeps_by_thread(pid)
    time.sleep(seconds)
    after = sleeps_by_thread(pid)
    by_name = {}
    for task, (name, count) in after.items():
        start = before.get(task, (name, 0))[1]
        by_name[name] = by_name.get(name, 0) + (count - start) / seconds
    return sum(by_name.values()), sorted(by_name.items(), key=lambda item: -item[1])[:4]


def stop(process):
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


class Program:
    """Harkwell (a fresh copy, so a fresh settings file) or mpv, in a folder of its own."""

    def __init__(self, command, copy_program=None):
        self.work = tempfile.mkdtemp(prefix="harkwell-cpu-bench-")
        if copy_program:
            copy = os.path.join(self.work, "harkwell")
            shutil.copy(copy_program, copy)
            command = [copy] + command
        env = dict(os.environ, HOME=self.work, XDG_CONFIG_HOME=os.path.join(self.work, "config"),
                   XDG_STATE_HOME=os.path.join(self.work, "state"), XDG_DATA_HOME=os.path.join(self.work, "data"))
        self.process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def __enter__(self):
        return self

    def __exit__(self, *unused):
        stop(self.process)
        shutil.rmtree(self.work, ignore_errors=True)

    @property
    def pid(self):
        return self.process.pid


def harkwell(program, *arguments):
    return Program(list(arguments), copy_program=program)


def mpv(*arguments):
    return Program(["mpv", "--no-video", "--no-config", "--no-terminal", "--ao=pulse"] + list(arguments))


def press(key):
    """Sends a key to Harkwell's main window."""
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "Harkwell"],
                               capture_output=True, text=True).stdout.split()
        if found:
            subprocess.run(["xdotool", "windowfocus", "--sync", found[0], "key", key], check=True)
            return
        time.sleep(0.2)
    raise RuntimeError("no Harkwell window to press %s in" % key)


def playing_cost(program, server, seconds):
    """Program and server CPU seconds per minute of audio over `seconds` of steady playback."""
    time.sleep(SETTLE_S)
    if program.process.poll() is not None:
        raise RuntimeError("%s ended before it was measured" % program.process.args[0])
    own, theirs = cpu_seconds(program.pid), cpu_seconds(server)
    time.sleep(seconds)
    per_minute = 60.0 / seconds
    return (cpu_seconds(program.pid) - own) * per_minute, (cpu_seconds(server) - theirs) * per_minute


def quiet_cost(program, server):
    """Wake-ups per second of the program and the server's CPU (percent) while nothing is heard."""
    theirs = cpu_seconds(server)
    rate, busiest = wakeups(program.pid, QUIET_S)
    return rate, busiest, (cpu_seconds(server) - theirs) / QUIET_S * 100


def report(line):
    os.write(3, (line + "\n").encode())


def describe(busiest):
    return ", ".join("%s %.1f" % (name, rate) for name, rate in busiest if rate > 0) or "none"


def quiet_figures(label, program, server, media):
    """Idle (nothing opened) and paused figures of one Harkwell build."""
    with harkwell(program) as idle:
        time.sleep(SETTLE_S)
        rate, busiest, server_cpu = quiet_cost(idle, server)
    report("  %-38s %6.1f/s  server %.2f %%   (%s)" % (label + ", nothing opened", rate, server_cpu,
                                                      describe(busiest)))
    with harkwell(program, media) as paused:
        time.sleep(SETTLE_S)
        playing, _ = wakeups(paused.pid, 2.0)  # it does play before the pause
        press("c")
        time.sleep(2.0)
        rate, busiest, server_cpu = quiet_cost(paused, server)
    report("  %-38s %6.1f/s  server %.2f %%   (%s; %.0f/s while it played)" % (
        label + ", paused", rate, server_cpu, describe(busiest), playing))


def main():
    program, media = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    seconds, rounds, server = float(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
    earlier = os.path.abspath(sys.argv[6]) if len(sys.argv) > 6 else None
    builds = [("harkwell", program)] + ([("harkwell (earlier build)", earlier)] if earlier else [])

    theirs = cpu_seconds(server)
    time.sleep(QUIET_S)
    alone = (cpu_seconds(server) - theirs) / QUIET_S * 100
    report("sound server with no client: %.2f %% CPU" % alone)

    report("nothing heard, over %.0f s (wake-ups per second across all threads; server CPU):" % QUIET_S)
    for label, build in builds:
        quiet_figures(label, build, server, media)
    with mpv("--pause", media) as reference:
        time.sleep(SETTLE_S)
        rate, busiest, server_cpu = quiet_cost(reference, server)
    report("  %-38s %6.1f/s  server %.2f %%   (%s)" % ("mpv --pause (reference)", rate, server_cpu,
                                                      describe(busiest)))

    figures = {label: [] for label, _ in builds}
    figures["mpv --no-video"] = []
    for _ in range(rounds):  # alternating, so all see the same machine load
        for label, build in builds:
            with harkwell(build, media) as playing:
                figures[label].append(playing_cost(playing, server, seconds))
        with mpv(media) as playing:
            figures["mpv --no-video"].append(playing_cost(playing, server, seconds))
    report("playing a 320 kbps MP3, CPU seconds per minute of audio over %.0f s of steady playback, %d rounds:"
           % (seconds, rounds))
    for label, measured in figures.items():
        program_cpu = statistics.median(f[0] for f in measured)
        server_cpu = statistics.median(f[1] for f in measured)
        report("  %-25s program %.2f + server %.2f = %.2f   (rounds: %s)" % (
            label, program_cpu, server_cpu, program_cpu + server_cpu,
            ", ".join("%.2f+%.2f" % f for f in measured)))
    total_ours = statistics.median(f[0] + f[1] for f in figures["harkwell"])
    total_reference = statistics.median(f[0] + f[1] for f in figures["mpv --no-video"])
    report("  budget: harkwell + server no more than mpv + server: %s"
           % ("met" if total_ours <= total_reference else "EXCEEDED"))


if __name__ == "__main__":
    main()
