"""The tracking bench's figures, each from one run's desk trace.

A trace is the desk's CSV (orvisto-desk --trace): a row per capture of the
mount's camera. read_trace gives each row as a dict; the columns that only
a room-capable desk writes (the sticky note's offset, the target's radius
and visible share, the exposure) are None where the trace lacks them.
"""
import csv
import math

# When the step, the ramps, the occlusion, the half view, the approach and
# the light events begin: time for the tracker to start and for its button
# to be clicked. Every controller gets the same.
AT_S = 8.0
# How long the ramps move before they stop (the desk's 20 deg/s for 2 s),
# and the parabola accelerates.
RAMP_S = 2.0
NEAR_PX = 10.0
FAR_PX = 20.0
STILL_WINDOW_S = 30.0
# A loss or a wrong hold shorter than this is a flicker, not a failure.
FAILURE_S = 0.5
# Within this of the sticky note, and nearer it than the target, the frame's
# centre holds the note.
NOTE_HOLD_PX = 20.0


def _number(value):
    return float(value) if value not in (None, "") else None


def read_trace(path):
    rows = []
    with open(path) as f:
        for r in csv.DictReader(f):
            seen = r["seen"] == "1"
            note_x, note_y = _number(r.get("distractor_x_px")), _number(r.get("distractor_y_px"))
            rows.append({"t": float(r["time_s"]), "pan": float(r["pan"]), "tilt": float(r["tilt"]),
                         "ex": float(r["err_x_px"]) if seen else None, "ey": float(r["err_y_px"]) if seen else None,
                         "seen": seen, "messages": int(r["messages"]),
                         "note": (note_x, note_y) if note_x is not None and note_y is not None else None,
                         "radius": _number(r.get("target_radius_px")), "visible": _number(r.get("visible_share")),
                         "exposure": _number(r.get("exposure_s"))})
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


def holds_note(r):
    """The frame's centre on the sticky note rather than on the target."""
    if r["note"] is None:
        return False
    to_note = math.hypot(*r["note"])
    return to_note <= NOTE_HOLD_PX and to_note < error(r)


def lost(r):
    """Not seen though in view: a target the scene hides (visible share 0) is not the tracker's loss."""
    return not r["seen"] and (r["visible"] is None or r["visible"] > 0)


def episodes(rows, predicate, longer_than=FAILURE_S):
    """How many times the predicate held for longer than longer_than: each
    time from the capture where it began to the first capture where it no
    longer holds (or the trace's end)."""
    count, began = 0, None
    for r in rows:
        if predicate(r):
            if began is None:
                began = r["t"]
        elif began is not None:
            count += r["t"] - began > longer_than
            began = None
    if began is not None:
        count += rows[-1]["t"] - began > longer_than
    return count


def scores(rows, start=AT_S):
    """From start: the shares of captures with the target within 10 and 20 px
    of the centre (precision), the failures (lost or another object held, each
    for longer than half a second) and the share of captures without the
    target seen."""
    scored = [r for r in rows if r["t"] >= start]
    if not scored:
        return {}
    n = len(scored)
    return {"precision_10": sum(error(r) <= NEAR_PX for r in scored) / n,
            "precision_20": sum(error(r) <= FAR_PX for r in scored) / n,
            "failures": episodes(scored, lambda r: lost(r) or holds_note(r)),
            "unseen_share": sum(not r["seen"] for r in scored) / n, "captures": n}


def combined(run_scores):
    """Several runs' scores as one: the shares over all their captures, the
    failures added up."""
    runs = [s for s in run_scores if s]
    n = sum(s["captures"] for s in runs)
    if not n:
        return {}
    total = {k: sum(s[k] * s["captures"] for s in runs) / n for k in ("precision_10", "precision_20", "unseen_share")}
    total.update(failures=sum(s["failures"] for s in runs), captures=n)
    return total


def step_figures(rows):
    after = [r for r in rows if r["t"] >= AT_S and r["seen"]]
    overshoot = max([0.0] + [-r["ex"] for r in after])  # the jump is to the right: +x
    return {"settle_s": settle_time(rows, AT_S), "overshoot_px": overshoot}


def ramp_figures(rows):
    # The second second of the motion, once a tracker has caught up. The lag
    # is the mean offset behind the target (it moves right: +x); the mean
    # distance also counts the scatter about it, which whole-degree angles
    # alone make about 2.4 px at 20 degrees a second.
    moving = [r for r in rows if AT_S + 1.0 <= r["t"] <= AT_S + 2.0]
    seen = [r["ex"] for r in moving if r["seen"]]
    if not seen or len(seen) != len(moving):
        return {"ramp_lag_px": math.inf, "ramp_err_px": math.inf}
    return {"ramp_lag_px": sum(seen) / len(seen), "ramp_err_px": sum(abs(e) for e in seen) / len(seen)}


def sine_figures(rows):
    last = [r for r in rows if r["t"] >= rows[-1]["t"] - 4.0]
    seen = [r["ex"] for r in last if r["seen"]]
    amplitude = (max(seen) - min(seen)) / 2 if seen and len(seen) == len(last) else math.inf
    return {"sine_amp_px": amplitude}


def still_figures(rows):
    settled = settle_time(rows, 0.0)
    begin = settled if not math.isnan(settled) else rows[-1]["t"] - STILL_WINDOW_S
    window = [r for r in rows if begin <= r["t"] <= begin + STILL_WINDOW_S]
    span = window[-1]["t"] - window[0]["t"] if len(window) > 1 else math.nan
    rate = (window[-1]["messages"] - window[0]["messages"]) / span if span else math.nan
    spread = max(max(r["pan"] for r in window) - min(r["pan"] for r in window),
                 max(r["tilt"] for r in window) - min(r["tilt"] for r in window)) if window else math.nan
    return {"still_settle_s": settled, "still_msg_per_s": rate, "still_spread_deg": spread}


def occlude_figures(rows):
    hidden = [r for r in rows if AT_S <= r["t"] < AT_S + 1.0]
    moved = max((math.hypot(r["pan"] - hidden[0]["pan"], r["tilt"] - hidden[0]["tilt"]) for r in hidden),
                default=math.nan)
    return {"occlude_moved_deg": moved, "reacquire_s": first_near(rows, AT_S + 1.0)}


def mean_distance(rows, begin, end):
    """The mean distance from the target over the seen captures from begin to
    end; inf when none saw it."""
    seen = [error(r) for r in rows if begin <= r["t"] <= end and r["seen"]]
    return sum(seen) / len(seen) if seen else math.inf


def parabola_figures(rows):
    # While the target accelerates: a law that only follows a constant
    # velocity falls further behind each frame.
    return {"parabola_err_px": mean_distance(rows, AT_S, AT_S + RAMP_S)}


def ramp_stop_figures(rows, stop_s=AT_S + RAMP_S, direction=1):
    """After a moving target stops dead: the largest error past the target in
    the direction it travelled (direction: +1 right, -1 left, in the
    picture's x), and the time from the stop until the target is within
    10 px for a second."""
    past = [-direction * r["ex"] for r in rows if r["t"] >= stop_s and r["seen"]]
    return {"stop_overshoot_px": max([0.0] + past), "stop_settle_s": settle_time(rows, stop_s)}


def distractor_figures(rows):
    """How many times the sticky note was held instead of the target, each
    for longer than half a second: 0 when never."""
    return {"note_held": episodes([r for r in rows if r["t"] >= AT_S], holds_note)}


def light_figures(kind, rows):
    """After the light changes: the share of captures without the target and
    the mean distance from it."""
    after = [r for r in rows if r["t"] >= AT_S]
    unseen = sum(not r["seen"] for r in after) / len(after) if after else math.nan
    return {f"{kind}_unseen": unseen, f"{kind}_err_px": mean_distance(rows, AT_S, math.inf)}


def approach_figures(rows):
    # While the radius doubles over three seconds.
    return {"approach_err_px": mean_distance(rows, AT_S, AT_S + 3.0)}


def half_figures(rows):
    # The half-hidden second and the half second after it: how far the
    # half disc's centroid pulls the aim.
    seen = [error(r) for r in rows if AT_S <= r["t"] <= AT_S + 1.5 and r["seen"]]
    return {"half_max_px": max(seen) if seen else math.inf}


FIGURES = {
    "step": step_figures,
    "ramp": ramp_figures,
    "sine": sine_figures,
    "still": still_figures,
    "occlude": occlude_figures,
    "parabola": parabola_figures,
    "ramp-stop": ramp_stop_figures,
    "distractor": distractor_figures,
    "light-off": lambda rows: light_figures("off", rows),
    "light-warm": lambda rows: light_figures("warm", rows),
    "approach": approach_figures,
    "half": half_figures,
}


def figures(motion, rows):
    """The motion's own figures for one run; {} for an empty trace."""
    return FIGURES[motion](rows) if rows else {}
