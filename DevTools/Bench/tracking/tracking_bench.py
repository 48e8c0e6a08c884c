#!/usr/bin/python3
"""The tracking bench: each controller on orvisto-desk, for each target
motion, camera latency and servo speed; the figures from the desk's traces.

    tracking_bench.py BUILD_DIR [--full] [--latencies 33,100,166] [--speeds 60,150,300]
                      [--controllers orvisto,pd,pixel,permille] [--jobs N]

By default it runs the three latencies at 150 deg/s and the three speeds at
100 ms (five conditions, the row and the column through the middle of the
full matrix); --full runs all nine. Writes BUILD_DIR/bench/tracking.csv, the
step responses' plot BUILD_DIR/bench/tracking-step.png, each run's trace in
BUILD_DIR/bench/tracking/, and a summary table on standard output. It
measures and checks nothing.

Controllers: the real Orvisto, unchanged, with "Tracking Moteurs" clicked on
a private Xvfb display (xdotool); the three reference laws of
desk-reference-law; and the follower (orvisto-follow) once the build has one.
"""
import argparse
import concurrent.futures
import csv
import math
import os
import shutil
import subprocess
import sys
import tempfile
import time

MOTIONS = ["step", "ramp", "sine", "still", "occlude"]
# When the step, the ramp and the occlusion begin: time for the tracker to
# start and for its button to be clicked. Every controller gets the same.
AT_S = 8.0
NEAR_PX = 10.0
STILL_WINDOW_S = 30.0
# Seconds each motion runs.
DURATION_S = {"step": AT_S + 35, "ramp": AT_S + 2 + 10, "sine": AT_S + 12, "still": 45 + STILL_WINDOW_S,
              "occlude": AT_S + 1 + 30}
# In a controller's command, the desk's servo speed of the run.
SERVO_SPEED = "{servo_speed}"
# The Tracking button's middle, beside the 640-pixel camera view.
TRACKING_BUTTON = (700, 55)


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
    """Name -> (command, needs a display and a click)."""
    laws = os.path.join(build, "bench", "desk-reference-law")
    table = {
        "orvisto": ([os.path.join(build, "Orvisto")], True),
        "pd": ([laws, "pd"], False),
        "pixel": ([laws, "pixel"], False),
        "permille": ([laws, "permille"], False),
    }
    # The follower's row, once the build has it: headless, told the desk's
    # servo speed as its user would tell it their servos'.
    follower = os.path.join(build, "orvisto-follow")
    if os.access(follower, os.X_OK):
        table["follower"] = ([follower, "--no-window", "--servo-speed", SERVO_SPEED], False)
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


def run_one(build, out_dir, controller, command, clicked, motion, latency, speed):
    name = f"{controller}-{motion}-{latency}ms-{speed}dps"
    trace = os.path.join(out_dir, name + ".csv")
    desk = [os.path.join(build, "orvisto-desk"), "--target", motion, "--at", str(AT_S), "--latency", str(latency),
            "--servo-speed", str(speed), "--trace", trace, "--duration", str(DURATION_S[motion]), "--"]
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
        command = [str(speed) if word == SERVO_SPEED else word for word in command]
        process = subprocess.Popen(desk + command, cwd=run_dir, env=env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE, text=True)
        if display and not click_tracking(display, env, time.monotonic() + AT_S - 1):
            print(f"{name}: no window to click", file=sys.stderr)
        _, err = process.communicate(timeout=DURATION_S[motion] + 60)
        if process.returncode not in (0, 143):
            print(f"{name}: status {process.returncode}: {err.strip()[-300:]}", file=sys.stderr)
    finally:
        if display:
            display.close()
        shutil.rmtree(run_dir, ignore_errors=True)
    return name, trace


def read_trace(path):
    rows = []
    with open(path) as f:
        for r in csv.DictReader(f):
            seen = r["seen"] == "1"
            rows.append({"t": float(r["time_s"]), "pan": float(r["pan"]), "tilt": float(r["tilt"]),
                         "ex": float(r["err_x_px"]) if seen else None, "ey": float(r["err_y_px"]) if seen else None,
                         "seen": seen, "messages": int(r["messages"])})
    return rows


def error(r):
    return math.hypot(r["ex"], r["ey"]) if r["seen"] else math.inf


def settle_time(rows, start):
    """From start until the error is within 10 px and stays there for a second."""
    after = [r for r in rows if r["t"] >= start]
    for i, r in enumerate(after):
        if error(r) > NEAR_PX:
            continue
        window = [s for s in after[i:] if s["t"] <= r["t"] + 1.0]
        if window[-1]["t"] >= r["t"] + 1.0 - 0.05 and all(error(s) <= NEAR_PX for s in window):
            return r["t"] - start
    return math.nan


def first_near(rows, start):
    for r in rows:
        if r["t"] >= start and error(r) <= NEAR_PX:
            return r["t"] - start
    return math.nan


def figures(motion, rows):
    if not rows:
        return {}
    if motion == "step":
        after = [r for r in rows if r["t"] >= AT_S and r["seen"]]
        overshoot = max([0.0] + [-r["ex"] for r in after])  # the jump is to the right: +x
        return {"settle_s": settle_time(rows, AT_S), "overshoot_px": overshoot}
    if motion == "ramp":
        # The second second of the motion, once a tracker has caught up. The
        # lag is the mean offset behind the target (it moves right: +x); the
        # mean distance also counts the scatter about it, which whole-degree
        # angles alone make about 2.4 px at 20 degrees a second.
        moving = [r for r in rows if AT_S + 1.0 <= r["t"] <= AT_S + 2.0]
        seen = [r["ex"] for r in moving if r["seen"]]
        if not seen or len(seen) != len(moving):
            return {"ramp_lag_px": math.inf, "ramp_err_px": math.inf}
        return {"ramp_lag_px": sum(seen) / len(seen), "ramp_err_px": sum(abs(e) for e in seen) / len(seen)}
    if motion == "sine":
        last = [r for r in rows if r["t"] >= rows[-1]["t"] - 4.0]
        seen = [r["ex"] for r in last if r["seen"]]
        amplitude = (max(seen) - min(seen)) / 2 if seen and len(seen) == len(last) else math.inf
        return {"sine_amp_px": amplitude}
    if motion == "still":
        settled = settle_time(rows, 0.0)
        begin = settled if not math.isnan(settled) else rows[-1]["t"] - STILL_WINDOW_S
        window = [r for r in rows if begin <= r["t"] <= begin + STILL_WINDOW_S]
        span = window[-1]["t"] - window[0]["t"] if len(window) > 1 else math.nan
        rate = (window[-1]["messages"] - window[0]["messages"]) / span if span else math.nan
        spread = max(max(r["pan"] for r in window) - min(r["pan"] for r in window),
                     max(r["tilt"] for r in window) - min(r["tilt"] for r in window)) if window else math.nan
        return {"still_settle_s": settled, "still_msg_per_s": rate, "still_spread_deg": spread}
    if motion == "occlude":
        hidden = [r for r in rows if AT_S <= r["t"] < AT_S + 1.0]
        moved = max((math.hypot(r["pan"] - hidden[0]["pan"], r["tilt"] - hidden[0]["tilt"]) for r in hidden),
                    default=math.nan)
        return {"occlude_moved_deg": moved, "reacquire_s": first_near(rows, AT_S + 1.0)}
    return {}


COLUMNS = ["settle_s", "overshoot_px", "ramp_lag_px", "ramp_err_px", "sine_amp_px", "still_settle_s", "still_msg_per_s",
           "still_spread_deg", "occlude_moved_deg", "reacquire_s"]


def cell(v):
    if v is None:
        return "-"
    if isinstance(v, float) and math.isinf(v):
        return "lost"
    if isinstance(v, float) and math.isnan(v):
        return "never"
    return f"{v:.2f}" if isinstance(v, float) else str(v)


def plot(path, results, traces):
    try:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        print("no matplotlib (python3-matplotlib): no plot", file=sys.stderr)
        return
    conditions = sorted({(l, s) for (_, l, s) in results})
    cols = min(3, len(conditions))
    rows = math.ceil(len(conditions) / cols)
    fig, axes = plt.subplots(rows, cols, figsize=(5 * cols, 3.5 * rows), squeeze=False, sharey=True)
    for ax, (latency, speed) in zip(axes.flat, conditions):
        for controller in sorted({c for (c, _, _) in results}):
            rows_ = traces.get((controller, "step", latency, speed), [])
            points = [(r["t"] - AT_S, r["ex"]) for r in rows_ if r["seen"] and r["t"] >= AT_S - 1]
            if points:
                ax.plot([p[0] for p in points], [p[1] for p in points], label=controller, linewidth=1)
        ax.axhspan(-NEAR_PX, NEAR_PX, color="0.9")
        ax.set_title(f"step, {latency} ms, {speed} deg/s")
        ax.set_xlabel("s from the jump")
        ax.set_ylabel("err_x px")
        ax.legend(fontsize="small")
    for ax in list(axes.flat)[len(conditions):]:
        ax.axis("off")
    fig.tight_layout()
    fig.savefig(path, dpi=90)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("--full", action="store_true", help="every latency at every servo speed")
    parser.add_argument("--latencies", default="33,100,166")
    parser.add_argument("--speeds", default="60,150,300")
    parser.add_argument("--controllers", default="")
    parser.add_argument("--motions", default=",".join(MOTIONS))
    parser.add_argument("--jobs", type=int, default=max(1, (os.cpu_count() or 2) // 2))
    args = parser.parse_args()

    build = os.path.abspath(args.build)
    latencies = [int(v) for v in args.latencies.split(",")]
    speeds = [int(v) for v in args.speeds.split(",")]
    middle_latency, middle_speed = latencies[len(latencies) // 2], speeds[len(speeds) // 2]
    if args.full:
        conditions = [(l, s) for l in latencies for s in speeds]
    else:
        conditions = sorted({(l, middle_speed) for l in latencies} | {(middle_latency, s) for s in speeds})
    table = controllers(build)
    if args.controllers:
        table = {k: v for k, v in table.items() if k in args.controllers.split(",")}
    motions = args.motions.split(",")
    out_dir = os.path.join(build, "bench", "tracking")
    os.makedirs(out_dir, exist_ok=True)

    jobs = [(c, cmd, clicked, m, l, s) for c, (cmd, clicked) in table.items() for (l, s) in conditions
            for m in motions]
    print(f"tracking bench: {len(table)} controllers, {len(conditions)} conditions, {len(motions)} motions: "
          f"{len(jobs)} runs, {args.jobs} at a time", flush=True)
    traces, results = {}, {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        futures = {pool.submit(run_one, build, out_dir, c, cmd, clicked, m, l, s): (c, m, l, s)
                   for (c, cmd, clicked, m, l, s) in jobs}
        for future in concurrent.futures.as_completed(futures):
            c, m, l, s = futures[future]
            _, trace = future.result()
            rows = read_trace(trace) if os.path.exists(trace) else []
            traces[(c, m, l, s)] = rows
            results.setdefault((c, l, s), {}).update(figures(m, rows))

    csv_path = os.path.join(build, "bench", "tracking.csv")
    with open(csv_path, "w", newline="") as f:
        w = csv.writer(f)
        w.writerow(["controller", "latency_ms", "servo_speed_dps"] + COLUMNS)
        for (c, l, s) in sorted(results):
            w.writerow([c, l, s] + [results[(c, l, s)].get(k, "") for k in COLUMNS])
    png_path = os.path.join(build, "bench", "tracking-step.png")
    plot(png_path, results, traces)

    header = ["controller", "lat ms", "deg/s", "step s", "overshoot", "ramp lag", "ramp |e|", "sine amp",
              "still settle", "msg/s", "spread deg", "hidden moved", "reacquire s"]
    widths = [10, 6, 6, 7, 9, 8, 8, 8, 12, 6, 10, 12, 11]
    print("  ".join(h.rjust(w) for h, w in zip(header, widths)))
    for (c, l, s) in sorted(results, key=lambda k: (k[1], k[2], k[0])):
        r = results[(c, l, s)]
        values = [c, str(l), str(s)] + [cell(r.get(k)) for k in COLUMNS]
        print("  ".join(v.rjust(w) for v, w in zip(values, widths)))
    print(f"(px: the error in the mount camera's 640 x 480 picture; \"never\": not within {NEAR_PX:.0f} px for a "
          f"second, \"lost\": the target left the picture)")
    print(f"wrote {csv_path}, {png_path} and the traces in {out_dir}")


if __name__ == "__main__":
    main()
