"""The vision step as a user would write it with cv2: the same calls, into
outputs allocated once. Driven by vision_bench over standard input:
"run FRAMESET THREADS FIRST COUNT" answers four times (ms) per frame."""
import os
import sys
import time

import cv2
import numpy as np

LOW = np.array([20, 100, 100], np.uint8)
HIGH = np.array([30, 255, 255], np.uint8)
JEU = 0.15
frame_sets = {}


def load(frame_set):
    if frame_set not in frame_sets:
        frames = []
        while os.path.exists(f"{frame_set}-{len(frames)}.png"):
            frames.append(cv2.imread(f"{frame_set}-{len(frames)}.png", cv2.IMREAD_COLOR))
        frame_sets[frame_set] = frames
    return frame_sets[frame_set]


def run(frames, first, count):
    h, w = frames[0].shape[:2]
    work = np.empty_like(frames[0])
    hsv = np.empty_like(work)
    smooth = np.empty_like(work)
    mask = np.empty((h, w), np.uint8)
    centre = (w // 2, h // 2)
    times = []
    for i in range(first, first + count):
        np.copyto(work, frames[i % len(frames)])
        t0 = time.perf_counter()
        cv2.cvtColor(work, cv2.COLOR_BGR2HSV, dst=hsv)
        cv2.GaussianBlur(hsv, (15, 15), 0, dst=smooth, sigmaY=0, borderType=cv2.BORDER_REPLICATE)
        cv2.inRange(smooth, LOW, HIGH, dst=mask)
        t1 = time.perf_counter()
        m = cv2.moments(mask, True)
        if m["m00"]:
            x, y = int(m["m10"] / m["m00"]), int(m["m01"] / m["m00"])
        else:
            x = y = -2**31
        t2 = time.perf_counter()
        cv2.circle(work, centre, int(h * JEU), (0, 255, 0, 0), 4, cv2.LINE_8, 0)
        none = x <= 4 and y <= 4
        at = centre if none else (x, y)
        colour = (0, 0, 255, 0) if none else (255, 0, 0, 0)
        cv2.line(work, (at[0] - 20, at[1]), (at[0] + 20, at[1]), colour, 4, cv2.LINE_8, 0)
        cv2.line(work, (at[0], at[1] - 20), (at[0], at[1] + 20), colour, 4, cv2.LINE_8, 0)
        t3 = time.perf_counter()
        times.append(" ".join(f"{1000 * d:.6f}" for d in (t1 - t0, t2 - t1, t3 - t2, t3 - t0)))
    return times


for line in sys.stdin:
    _, frame_set, threads, first, count = line.split()
    cv2.setNumThreads(int(threads))
    print("\n".join(run(load(frame_set), int(first), int(count))), flush=True)
