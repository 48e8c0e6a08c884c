#!/usr/bin/python3
"""The tracking bench: each controller on orvisto-desk, for each target
motion, camera latency and servo speed, on the clean desk and in the room;
the figures from the desk's traces.

    tracking_bench.py BUILD_DIR [--full] [--latencies 33,50,100,120,166] [--speeds 60,150,300]
                      [--controllers orvisto,pd,pixel,permille,follower,follower-smooth,follower-whole]
                      [--motions step,...,light,...]
                      [--desks clean,room,noise,exposure,awb,blur,note,background,window,micro]
                      [--jobs N]

By default it runs today's five motions (step, ramp, sine, still, occlude)
at the five latencies at 150 deg/s and at the three speeds at 100 ms, the
row and the column through the middle of the full matrix, on the clean
desk; and every motion at each controller's own condition (100 ms and the
middle speed, the follower at 500 deg/s, the desk's and a micro servo's
rated speed) on both desks, clean and room (orvisto-desk --room). --full
runs every motion at every condition on both desks. --desks names others
too: each of the room's effects alone (noise, exposure, awb, blur, note,
background, window, micro), for what each costs a controller. The latencies 50 and
120 ms fall between frame periods, where the board's pulse phase decides
which capture first shows a command.

A desk that lacks a motion's options or --room (its --help refuses them)
has those runs skipped, each said once. Writes BUILD_DIR/bench/tracking.csv
(a row per controller, condition and desk), tracking-runs.csv (each run's
precision, failures and unseen share), the step responses' plot
BUILD_DIR/bench/tracking-step.png, each run's trace in BUILD_DIR/bench/tracking/,
and summary tables on standard output. It measures and checks nothing.

Controllers: the real Orvisto, unchanged, with "Tracking Moteurs" clicked on
a private Xvfb display (xdotool); the three reference laws of
desk-reference-law; and the follower (orvisto-follow) once the build has one,
with a row of its own for its filming mode (--smooth 30,60) on the step and
the ramp.
"""
import argparse
import collections
import concurrent.futures
import csv
import math
import os
import shutil
import subprocess
import sys
import tempfile
import time

# The figures' module beside this script, imported without leaving its bytecode in the source tree.
sys.dont_write_bytecode = True
from tracking_figures import AT_S, NEAR_PX, RAMP_S, STILL_WINDOW_S, combined, figures, read_trace, scores

# Each motion: the desk's options for it, and the seconds it runs.
MOTIONS = {
    "step": (["--target", "step"], AT_S + 35),
    "ramp": (["--target", "ramp"], AT_S + RAMP_S + 10),
    "sine": (["--target", "sine"], AT_S + 12),
    "still": (["--target", "still"], 45 + STILL_WINDOW_S),
    "occlude": (["--target", "occlude"], AT_S + 1 + 30),
    "parabola": (["--target", "parabola"], AT_S + RAMP_S + 6),
    "ramp-stop": (["--target", "ramp-stop"], AT_S + RAMP_S + 10),
    "distractor": (["--target", "step", "--distractor"], AT_S + 15),
    "light-off": (["--target", "still", "--light", "off", "--light-at", str(AT_S)], AT_S + 10),
    "light-warm": (["--target", "still", "--light", "warm", "--light-at", str(AT_S)], AT_S + 10),
    "approach": (["--target", "approach"], AT_S + 3 + 5),
    "half": (["--target", "half"], AT_S + 6),
}
# Names --motions takes for several motions at once.
MOTION_GROUPS = {"light": ["light-off", "light-warm"]}
# The motions run along the row and the column of conditions by default.
SWEPT_MOTIONS = ["step", "ramp", "sine", "still", "occlude"]
# The clean desk and the room, and each of the room's effects alone, for
# what each one costs a controller (--desks noise,blur,...).
DESKS = {
    "clean": [],
    "room": ["--room"],
    "noise": ["--noise"],
    "exposure": ["--exposure-model"],
    "awb": ["--awb-model"],
    "blur": ["--blur"],
    "note": ["--distractor"],
    "background": ["--background"],
    "window": ["--light", "window"],
    "micro": ["--servo", "micro"],
}
DEFAULT_DESKS = ["clean", "room"]
LATENCIES = [33, 50, 100, 120, 166]
SPEEDS = [60, 150, 300]
# The servo speed a controller runs at by default where it is not the middle
# speed: the follower is told its servos' speed, and runs at the desk's.
OWN_SPEED = {"follower": 500, "follower-smooth": 500, "follower-whole": 500}
# The motions a controller runs, where not every one: the follower's filming
# mode is for its step and its ramp, how gently it starts and stops.
OWN_MOTIONS = {"follower-smooth": ["step", "ramp"]}
# The filming mode's caps in its row: 30 degrees a second, 60 a second squared.
SMOOTH = "30,60"
# In a controller's command, the desk's servo speed of the run.
SERVO_SPEED = "{servo_speed}"
# And the kind of servos of the run's desk, as the follower's user tells it
# the kind of their own: hobby micro servos on the room and micro desks.
SERVO_KIND = "{servo_kind}"
MICRO_DESKS = {"room", "micro"}
# The Tracking button's middle, beside the 640-pixel camera view.
TRACKING_BUTTON = (700, 55)

Run = collections.namedtuple("Run", "controller motion latency speed desk")


class Display:
    """A private Xvfb server, numbered by the server itself (-displayfd)."""

    def __init__(self):
        read, write = os.pipe()
        self.server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24",
                                        "-nolisten", "tcp"], pass_fds=(write,), stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            self.name = ":" + f.readline().strip()

    def close(self):
        self.server.terminate()
        self.server.wait()


def controllers(build):
    """Name -> (command, needs a display and a click). The follower is told
    its servos as their user would: the desk's speed, and --servo micro on
    the desks whose servos are hobby micro ones (room, micro)."""
    laws = os.path.join(build, "bench", "desk-reference-law")
    table = {
        "orvisto": ([os.path.join(build, "Orvisto")], True),
        "pd": ([laws, "pd"], False),
        "pixel": ([laws, "pixel"], False),
        "permille": ([laws, "permille"], False),
    }
    # The follower's row, once the build has it: headless, told the desk's
    # servo speed and kind as its user would tell it their servos': hobby
    # micro servos (--servo micro) on the room and micro desks.
    follower = os.path.join(build, "orvisto-follow")
    if os.access(follower, os.X_OK):
        table["follower"] = ([follower, "--no-window", "--servo-speed", SERVO_SPEED, "--servo", SERVO_KIND], False)
        table["follower-smooth"] = (table["follower"][0] + ["--smooth", SMOOTH], False)
        # The same follower in whole degrees, beside it: what the board's
        # twentieths of a degree gain.
        table["follower-whole"] = (table["follower"][0] + ["--whole-degrees"], False)
    return table


def click_tracking(display, env, deadline):
    while time.monotonic() < deadline:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Orvisto$"], env=env,
                               capture_output=True, text=True)
        windows = found.stdout.split()
        if windows:
            time.sleep(1.0)
            subprocess.run(["xdotool", "mousemove", "--window", windows[0], str(TRACKING_BUTTON[0]),
                            str(TRACKING_BUTTON[1]), "click", "1"], env=env, check=False)
            return True
        time.sleep(0.2)
    return False


def desk_takes(build, options):
    """Whether this orvisto-desk takes the options: its --help after them
    succeeds, where an unknown option or value ends it with status 2."""
    probe = subprocess.run([os.path.join(build, "orvisto-desk")] + options + ["--help"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return probe.returncode == 0


def run_name(run):
    return f"{run.controller}-{run.motion}-{run.latency}ms-{run.speed}dps-{run.desk}"


def run_one(build, out_dir, command, clicked, run):
    name = run_name(run)
    trace = os.path.join(out_dir, name + ".csv")
    options, duration = MOTIONS[run.motion]
    desk = ([os.path.join(build, "orvisto-desk")] + options + DESKS[run.desk]
            + ["--at", str(AT_S), "--latency", str(run.latency), "--servo-speed", str(run.speed), "--trace", trace,
               "--duration", str(duration), "--"])
    env = dict(os.environ)
    display = Display() if clicked else None
    run_dir = tempfile.mkdtemp(prefix="orvisto-bench-")
    # No calibration from the user's own configuration: the desk's wiring.
    env["XDG_CONFIG_HOME"] = run_dir
    try:
        if display:
            env["DISPLAY"] = display.name
            env.pop("WAYLAND_DISPLAY", None)
            shutil.copytree(os.path.join(build, "Stock SFML"), os.path.join(run_dir, "Stock SFML"))
        kind = "micro" if run.desk in MICRO_DESKS else "ideal"
        command = [{SERVO_SPEED: str(run.speed), SERVO_KIND: kind}.get(word, word) for word in command]
        process = subprocess.Popen(desk + command, cwd=run_dir, env=env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE, text=True)
        if display and not click_tracking(display, env, time.monotonic() + AT_S - 1):
            print(f"{name}: no window to click", file=sys.stderr)
        _, err = process.communicate(timeout=duration + 60)
        if process.returncode not in (0, 143):
            print(f"{name}: status {process.returncode}: {err.strip()[-300:]}", file=sys.stderr)
    finally:
        if display:
            display.close()
        shutil.rmtree(run_dir, ignore_errors=True)
    return trace


def plan(controller_names, motions, desks, latencies, speeds, full, own_speeds):
    """The runs: with full, every motion at every condition on every desk;
    else the swept motions along the row and the column through the middle
    on the clean desk, and every motion at each controller's own condition
    (the middle latency, its own or the middle speed) on every desk."""
    middle_latency, middle_speed = latencies[len(latencies) // 2], speeds[len(speeds) // 2]
    runs = set()
    for c in controller_names:
        own = own_speeds.get(c, middle_speed)
        motions_of_c = [m for m in motions if m in OWN_MOTIONS.get(c, motions)]
        if full:
            runs |= {Run(c, m, l, s, d) for m in motions_of_c for l in latencies
                     for s in set(speeds) | {own} for d in desks}
            continue
        sweep = {(l, middle_speed) for l in latencies} | {(middle_latency, s) for s in speeds}
        runs |= {Run(c, m, l, s, "clean") for m in motions_of_c if m in SWEPT_MOTIONS for (l, s) in sweep
                 if "clean" in desks}
        runs |= {Run(c, m, middle_latency, own, d) for m in motions_of_c for d in desks}
    return sorted(runs)


def cell(v):
    if v is None:
        return "-"
    if isinstance(v, float) and math.isinf(v):
        return "lost"
    if isinstance(v, float) and math.isnan(v):
        return "never"
    return f"{v:.2f}" if isinstance(v, float) else str(v)


def step_points(rows):
    return [(r["t"] - AT_S, r["ex"]) for r in rows if r["seen"] and r["t"] >= AT_S - 1]


def plot_step(ax, lines, colours, title, zoom=None):
    """The step responses on one panel, each controller in its own colour
    on every panel; zoom: the seconds after the jump that the panel shows,
    its error axis fitted to them."""
    if not lines:
        ax.set_title(title)
        ax.text(0.5, 0.5, "no run", ha="center", va="center", transform=ax.transAxes)
        ax.axis("off")
        return
    low, high = -NEAR_PX, NEAR_PX
    for controller, points in lines:
        if zoom:
            points = [p for p in points if -0.1 <= p[0] <= zoom]
        if points:
            ax.plot([p[0] for p in points], [p[1] for p in points], label=controller, linewidth=1,
                    color=colours[controller])
            low, high = min([low] + [p[1] for p in points]), max([high] + [p[1] for p in points])
    ax.axhspan(-NEAR_PX, NEAR_PX, color="0.9")
    if zoom:
        ax.set_xlim(-0.1, zoom)
        ax.set_ylim(low - 5, high + 5)
    ax.set_title(title)
    ax.set_xlabel("s from the jump")
    ax.set_ylabel("err_x px")
    ax.legend(fontsize="small")


def plot(path, traces):
    """A row per condition with a step run; for each desk, the whole
    response and its first second, where the fast laws' lines part."""
    try:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        print("no matplotlib (python3-matplotlib): no plot", file=sys.stderr)
        return
    steps = {run: rows for run, rows in traces.items() if run.motion == "step"}
    if not steps:
        return
    conditions = sorted({(run.latency, run.speed) for run in steps})
    desks = [d for d in DEFAULT_DESKS if any(run.desk == d for run in steps)]
    palette = plt.rcParams["axes.prop_cycle"].by_key()["color"]
    colours = {c: palette[i % len(palette)] for i, c in enumerate(sorted({run.controller for run in steps}))}
    fig, axes = plt.subplots(len(conditions), 2 * len(desks), figsize=(5 * 2 * len(desks), 3.5 * len(conditions)),
                             squeeze=False)
    for row, (latency, speed) in zip(axes, conditions):
        for i, desk in enumerate(desks):
            lines = [(run.controller, step_points(rows)) for run, rows in sorted(steps.items())
                     if (run.latency, run.speed, run.desk) == (latency, speed, desk)]
            title = f"step, {latency} ms, {speed} deg/s, {desk}"
            plot_step(row[2 * i], lines, colours, title)
            plot_step(row[2 * i + 1], lines, colours, title + ": 1st s", zoom=1.0)
    fig.tight_layout()
    fig.savefig(path, dpi=90)


# The summary tables: each a header word and the figure it shows.
MOTION_TABLE = [("step s", "settle_s"), ("overshoot", "overshoot_px"), ("ramp lag", "ramp_lag_px"),
                ("ramp |e|", "ramp_err_px"), ("sine amp", "sine_amp_px"), ("still settle", "still_settle_s"),
                ("msg/s", "still_msg_per_s"), ("spread deg", "still_spread_deg"),
                ("hidden moved", "occlude_moved_deg"), ("reacquire s", "reacquire_s")]
ROOM_MOTION_TABLE = [("parabola |e|", "parabola_err_px"), ("stop over", "stop_overshoot_px"),
                     ("stop s", "stop_settle_s"), ("note held", "note_held"), ("off unseen", "off_unseen"),
                     ("off |e|", "off_err_px"), ("warm unseen", "warm_unseen"), ("warm |e|", "warm_err_px"),
                     ("approach |e|", "approach_err_px"), ("half max", "half_max_px")]
SCORE_TABLE = [("within 10", "precision_10"), ("within 20", "precision_20"), ("failures", "failures"),
               ("unseen", "unseen_share")]
KEY_HEADER = ["controller", "lat ms", "deg/s", "desk"]


def print_table(results, columns):
    """The rows with any of the columns' figures, a desk's clean and room
    rows side by side."""
    keys = sorted((k for k in results if any(f in results[k] for _, f in columns)),
                  key=lambda k: (k[1], k[2], k[0], list(DESKS).index(k[3])))
    if not keys:
        return
    lines = [KEY_HEADER + [h for h, _ in columns]]
    lines += [[c, str(l), str(s), d] + [cell(results[(c, l, s, d)].get(f)) for _, f in columns]
              for (c, l, s, d) in keys]
    widths = [max(len(line[i]) for line in lines) for i in range(len(lines[0]))]
    print()
    for line in lines:
        print("  ".join(v.rjust(w) for v, w in zip(line, widths)))


def motion_list(words):
    return [m for w in words.split(",") for m in MOTION_GROUPS.get(w, [w])]


def available(build, motions, desks):
    """The motions and desks this orvisto-desk takes, each one it lacks said."""
    kept_motions = [m for m in motions if desk_takes(build, MOTIONS[m][0])]
    for m in motions:
        if m not in kept_motions:
            print(f"tracking bench: {m} skipped: orvisto-desk does not take {' '.join(MOTIONS[m][0])}",
                  file=sys.stderr)
    kept_desks = [d for d in desks if desk_takes(build, DESKS[d])]
    for d in desks:
        if d not in kept_desks:
            print(f"tracking bench: the {d} column skipped: orvisto-desk does not take {' '.join(DESKS[d])}",
                  file=sys.stderr)
    return kept_motions, kept_desks


def write_csv(path, header, rows):
    with open(path, "w", newline="") as f:
        w = csv.writer(f)
        w.writerow(header)
        w.writerows(rows)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("--full", action="store_true", help="every motion at every latency and servo speed")
    parser.add_argument("--latencies", default=",".join(map(str, LATENCIES)))
    parser.add_argument("--speeds", default=None, help=f"default {','.join(map(str, SPEEDS))}; given, every "
                        "controller's own condition is at the middle one")
    parser.add_argument("--controllers", default="")
    parser.add_argument("--motions", default=",".join(MOTIONS), help="light: light-off and light-warm")
    parser.add_argument("--desks", default=",".join(DEFAULT_DESKS),
                        help=f"any of {', '.join(DESKS)}: the room's effects one at a time")
    parser.add_argument("--jobs", type=int, default=max(1, (os.cpu_count() or 2) // 2))
    args = parser.parse_args()

    build = os.path.abspath(args.build)
    latencies = [int(v) for v in args.latencies.split(",")]
    speeds = [int(v) for v in args.speeds.split(",")] if args.speeds else SPEEDS
    table = controllers(build)
    if args.controllers:
        table = {k: v for k, v in table.items() if k in args.controllers.split(",")}
    unknown = [m for m in motion_list(args.motions) if m not in MOTIONS]
    unknown += [d for d in args.desks.split(",") if d not in DESKS]
    if unknown:
        parser.error(f"no motion or desk {', '.join(unknown)}: motions {', '.join(MOTIONS)}, light; "
                     f"desks {', '.join(DESKS)}")
    motions, desks = available(build, motion_list(args.motions), args.desks.split(","))
    runs = plan(table, motions, desks, latencies, speeds, args.full, {} if args.speeds else OWN_SPEED)
    out_dir = os.path.join(build, "bench", "tracking")
    os.makedirs(out_dir, exist_ok=True)

    print(f"tracking bench: {len(table)} controllers, {len(motions)} motions, desks {', '.join(desks)}: "
          f"{len(runs)} runs, {args.jobs} at a time", flush=True)
    traces, results, run_scores = {}, {}, {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        futures = {pool.submit(run_one, build, out_dir, *table[run.controller], run): run for run in runs}
        for future in concurrent.futures.as_completed(futures):
            run = futures[future]
            trace = future.result()
            rows = read_trace(trace) if os.path.exists(trace) else []
            traces[run] = rows
            run_scores[run] = scores(rows)
            results.setdefault((run.controller, run.latency, run.speed, run.desk), {}).update(figures(run.motion, rows))
    for key, figures_ in results.items():
        figures_.update(combined(s for run, s in run_scores.items()
                                 if (run.controller, run.latency, run.speed, run.desk) == key))

    columns = [f for _, f in MOTION_TABLE + ROOM_MOTION_TABLE + SCORE_TABLE]
    csv_path = os.path.join(build, "bench", "tracking.csv")
    write_csv(csv_path, ["controller", "latency_ms", "servo_speed_dps", "desk"] + columns,
              [list(k) + [results[k].get(f, "") for f in columns] for k in sorted(results)])
    runs_path = os.path.join(build, "bench", "tracking-runs.csv")
    score_columns = [f for _, f in SCORE_TABLE] + ["captures"]
    write_csv(runs_path, list(Run._fields) + score_columns,
              [list(run) + [run_scores[run].get(f, "") for f in score_columns] for run in sorted(run_scores)])
    png_path = os.path.join(build, "bench", "tracking-step.png")
    plot(png_path, traces)

    print_table(results, MOTION_TABLE)
    print_table(results, ROOM_MOTION_TABLE)
    print_table(results, SCORE_TABLE)
    print(f"(px: the error in the mount camera's 640 x 480 picture; \"never\": not within {NEAR_PX:.0f} px for a "
          f"second, \"lost\": the target left the picture; within 10, 20: the share of captures from {AT_S:.0f} s "
          f"with the target that near the centre; failures: the times it was lost or the sticky note held for "
          f"over half a second; unseen: the share of captures without the target)")
    print(f"wrote {csv_path}, {runs_path}, {png_path} and the traces in {out_dir}")


if __name__ == "__main__":
    main()
