"""The tracker's whole loop: orvisto-sim fed from a file source, tracking off,
on a private Xvfb display. Reports iterations a second and resident memory at
the start and at the end of the run.

usage: loop_bench.py CSV FRAMES PHOTO LABEL=ORVISTO-SIM [LABEL=ORVISTO-SIM ...]
Several programs (say, before and after a change) take turns size by size."""
import csv
import os
import shutil
import subprocess
import sys
import tempfile
import time

import cv2

SIZES = [(640, 480), (1280, 720), (1920, 1080)]


def free_display():
    for n in range(70, 200):
        if not os.path.exists(f"/tmp/.X11-unix/X{n}") and not os.path.exists(f"/tmp/.X{n}-lock"):
            return f":{n}"
    raise SystemExit("no free X display number")


def start_xvfb():
    name = free_display()
    # Room for the largest window: the frame and the panel beside it.
    screen = f"{max(w for w, _ in SIZES) + 400}x{max(h for _, h in SIZES) + 120}x24"
    server = subprocess.Popen(["Xvfb", name, "-screen", "0", screen, "-nolisten", "tcp"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(200):
        if os.path.exists(f"/tmp/.X11-unix/X{name[1:]}"):
            return server, name
        time.sleep(0.05)
    raise SystemExit("Xvfb did not start")


def file_source(folder, photo, size, frames):
    """An image sequence of one JPEG picture, as hard links."""
    picture = cv2.resize(cv2.imread(photo, cv2.IMREAD_COLOR), size, interpolation=cv2.INTER_AREA)
    os.makedirs(folder)
    first = os.path.join(folder, "00000.jpg")
    cv2.imwrite(first, picture)
    for i in range(1, frames + 2):
        os.link(first, os.path.join(folder, f"{i:05d}.jpg"))
    return os.path.join(folder, "%05d.jpg")


def rss_kib(pid):
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def run(sim, source, frames, display):
    run_dir = tempfile.mkdtemp(prefix="orvisto-loop-")
    shutil.copytree(os.path.join(os.path.dirname(sim), "Stock SFML"), os.path.join(run_dir, "Stock SFML"))
    env = dict(os.environ, DISPLAY=display, ALSOFT_DRIVERS="null")
    frame_file = os.path.join(run_dir, "Stock SFML", "temp.jpg")
    # An earlier run's frame file would pass for this run's first one.
    if os.path.exists(frame_file):
        os.remove(frame_file)
    errors = open(os.path.join(run_dir, "stderr.txt"), "w+")
    process = subprocess.Popen([sim, "--camera", source, "--frames", str(frames)], cwd=run_dir, env=env,
                               stdout=subprocess.DEVNULL, stderr=errors)
    rss_start = rss_end = None
    while process.poll() is None:
        rss = rss_kib(process.pid)
        if rss is not None:
            if rss_start is None and os.path.exists(frame_file):
                rss_start = rss  # once the first frame went through the frame file
            rss_end = rss
        time.sleep(0.02)
    try:
        with open(os.path.join(run_dir, "sim-trace.csv")) as trace:
            rows = list(csv.DictReader(trace))
    except OSError:
        rows = []
    errors.seek(0)
    if process.returncode != 0 or len(rows) < 2:
        print(f"  {os.path.basename(sim)} ended with status {process.returncode}: {errors.read()[-300:]}")
    errors.close()
    shutil.rmtree(run_dir)
    if len(rows) < 2:
        return process.returncode, len(rows), float("nan"), rss_start, rss_end
    # From the 100th iteration on, past the start-up's first frames.
    a, b = rows[min(99, len(rows) // 10)], rows[-1]
    rate = (int(b["iteration"]) - int(a["iteration"])) / (float(b["time_s"]) - float(a["time_s"]))
    return process.returncode, len(rows), rate, rss_start, rss_end


def main():
    out_csv, frames, photo = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    programs = [arg.split("=", 1) for arg in sys.argv[4:]]
    server, display = start_xvfb()
    work = tempfile.mkdtemp(prefix="orvisto-sources-")
    results = []
    try:
        print(f"{'program':<10} {'size':<10} {'status':>6} {'iterations':>10} {'it/s':>8} "
              f"{'RSS start MiB':>13} {'RSS end MiB':>11}")
        for size in SIZES:
            size_name = f"{size[0]}x{size[1]}"
            source = file_source(os.path.join(work, size_name), photo, size, frames)
            for label, sim in programs:
                status, rows, rate, start, end = run(os.path.abspath(sim), source, frames, display)
                start_mib, end_mib = (start or 0) / 1024, (end or 0) / 1024
                print(f"{label:<10} {size_name:<10} {status:>6} {rows:>10} {rate:>8.1f} "
                      f"{start_mib:>13.1f} {end_mib:>11.1f}", flush=True)
                results.append([label, size[0], size[1], status, rows, f"{rate:.2f}",
                                f"{start_mib:.1f}", f"{end_mib:.1f}"])
    finally:
        server.terminate()
        server.wait()
        shutil.rmtree(work)
    with open(out_csv, "w", newline="") as f:
        writer = csv.writer(f)
        writer.writerow(["program", "width", "height", "status", "iterations", "iterations_per_s",
                         "rss_start_mib", "rss_end_mib"])
        writer.writerows(results)


main()
