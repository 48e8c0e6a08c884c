"""The tracking bench's figures on synthetic desk traces written to disk."""
import math
import os
import tempfile
import unittest

import tracking_figures as tf

FRAME_S = 1 / 30
HEADER = ("time_s,target_pan,target_tilt,pan,tilt,err_x_px,err_y_px,seen,messages,"
          "distractor_x_px,distractor_y_px,target_radius_px,visible_share,exposure_s\n")


def capture(t, err=(0.0, 0.0), note=None, visible=1.0):
    """A trace row: err None when the target is not seen, note the sticky
    note's offset from the centre or None when out of view."""
    ex, ey = ("", "") if err is None else (f"{err[0]:.2f}", f"{err[1]:.2f}")
    nx, ny = ("", "") if note is None else (f"{note[0]:.2f}", f"{note[1]:.2f}")
    return f"{t:.4f},90,90,90,90,{ex},{ey},{0 if err is None else 1},0,{nx},{ny},20,{visible},0.0167\n"


def times(begin, end):
    n = round((end - begin) / FRAME_S)
    return [begin + i * FRAME_S for i in range(n)]


class TraceFile(unittest.TestCase):
    def read(self, lines, header=HEADER):
        with tempfile.NamedTemporaryFile("w", suffix=".csv", delete=False) as f:
            f.write(header + "".join(lines))
        self.addCleanup(os.unlink, f.name)
        return tf.read_trace(f.name)


class Precision(TraceFile):
    def test_shares_of_captures_within_10_and_20_px(self):
        # From the scoring start: 4 at 5 px, 3 at 15 px, 2 at 30 px, 1 unseen.
        errors = [(3.0, 4.0)] * 4 + [(15.0, 0.0)] * 3 + [(0.0, -30.0)] * 2 + [None]
        before = [capture(t, (100.0, 0.0)) for t in times(0, tf.AT_S)]
        rows = self.read(before + [capture(tf.AT_S + i * FRAME_S, e) for i, e in enumerate(errors)])
        s = tf.scores(rows)
        self.assertAlmostEqual(s["precision_10"], 0.4)
        self.assertAlmostEqual(s["precision_20"], 0.7)
        self.assertAlmostEqual(s["unseen_share"], 0.1)

    def test_combined_runs_weigh_each_capture_once(self):
        a = {"precision_10": 1.0, "precision_20": 1.0, "unseen_share": 0.0, "failures": 1, "captures": 30}
        b = {"precision_10": 0.0, "precision_20": 0.5, "unseen_share": 0.5, "failures": 2, "captures": 10}
        total = tf.combined([a, b, {}])
        self.assertAlmostEqual(total["precision_10"], 0.75)
        self.assertAlmostEqual(total["precision_20"], 0.875)
        self.assertAlmostEqual(total["unseen_share"], 0.125)
        self.assertEqual(total["failures"], 3)


class Failures(TraceFile):
    def losses(self, spans):
        """A trace from AT_S that loses the target over each (begin, end) span."""
        def seen(t):
            return not any(b <= t < e for b, e in spans)
        return self.read([capture(t, (1.0, 0.0) if seen(t) else None) for t in times(tf.AT_S, tf.AT_S + 10)])

    def test_each_loss_longer_than_half_a_second_counts_once(self):
        rows = self.losses([(tf.AT_S + 1, tf.AT_S + 1.8), (tf.AT_S + 3, tf.AT_S + 3.3), (tf.AT_S + 5, tf.AT_S + 7)])
        self.assertEqual(tf.scores(rows)["failures"], 2)

    def test_a_loss_at_the_end_of_the_trace_counts(self):
        self.assertEqual(tf.scores(self.losses([(tf.AT_S + 9, tf.AT_S + 11)]))["failures"], 1)

    def test_a_target_the_scene_hides_is_not_lost(self):
        lines = [capture(t, None, visible=0.0) for t in times(tf.AT_S, tf.AT_S + 2)]
        self.assertEqual(tf.scores(self.read(lines))["failures"], 0)

    def test_a_trace_without_the_room_columns_still_scores(self):
        header = "time_s,target_pan,target_tilt,pan,tilt,err_x_px,err_y_px,seen,messages\n"
        lines = [f"{t:.4f},90,90,90,90,,,0,0\n" for t in times(tf.AT_S, tf.AT_S + 1)]
        s = tf.scores(self.read(lines, header))
        self.assertEqual((s["failures"], s["unseen_share"]), (1, 1.0))


class Distractor(TraceFile):
    def run_with_note(self, note_for):
        return self.read([capture(t, *note_for(t)) for t in times(tf.AT_S, tf.AT_S + 5)])

    def held_for(self, seconds, note_px=(5.0, 0.0), target=(200.0, 0.0)):
        """The centre near the note, the target far, for seconds from AT_S + 1."""
        def note_for(t):
            held = tf.AT_S + 1 <= t < tf.AT_S + 1 + seconds
            return (target, note_px) if held else ((1.0, 0.0), (-150.0, 20.0))
        return self.run_with_note(note_for)

    def test_the_note_held_over_half_a_second_is_a_failure(self):
        rows = self.held_for(0.8)
        self.assertEqual(tf.distractor_figures(rows)["note_held"], 1)
        self.assertEqual(tf.scores(rows)["failures"], 1)

    def test_a_glance_at_the_note_is_not(self):
        self.assertEqual(tf.distractor_figures(self.held_for(0.3))["note_held"], 0)

    def test_the_note_more_than_20_px_away_is_not_held(self):
        self.assertEqual(tf.distractor_figures(self.held_for(2.0, note_px=(0.0, 25.0)))["note_held"], 0)

    def test_the_note_is_not_held_while_the_target_is_nearer(self):
        self.assertEqual(tf.distractor_figures(self.held_for(2.0, target=(3.0, 0.0)))["note_held"], 0)

    def test_the_note_held_with_the_target_out_of_sight(self):
        self.assertEqual(tf.distractor_figures(self.held_for(1.0, target=None))["note_held"], 1)


class RampStop(TraceFile):
    STOP_S = tf.AT_S + tf.RAMP_S

    def stopping(self, err_after_stop):
        """Lagging 30 px behind while the target moves right, then the
        error err_after_stop(seconds since the stop)."""
        return self.read([capture(t, (30.0 if t < self.STOP_S else err_after_stop(t - self.STOP_S), 0.0))
                          for t in times(tf.AT_S, self.STOP_S + 5)])

    def test_the_overshoot_is_the_largest_error_past_the_target(self):
        # Past the target is left of the centre: negative x for a rightward
        # ramp. The lag before the stop is larger, and no overshoot.
        rows = self.stopping(lambda s: -18.0 if 0.2 <= s < 0.4 else (-6.0 if s < 1.0 else 0.0))
        self.assertAlmostEqual(tf.ramp_stop_figures(rows)["stop_overshoot_px"], 18.0)

    def test_a_lag_that_only_closes_is_no_overshoot(self):
        figures = tf.ramp_stop_figures(self.stopping(lambda s: 30.0 * math.exp(-5 * s)))
        self.assertEqual(figures["stop_overshoot_px"], 0.0)

    def test_leftward_travel_overshoots_to_the_right(self):
        rows = self.stopping(lambda s: 12.0 if s < 0.5 else 0.0)
        self.assertAlmostEqual(tf.ramp_stop_figures(rows, direction=-1)["stop_overshoot_px"], 12.0)
        self.assertEqual(tf.ramp_stop_figures(rows)["stop_overshoot_px"], 0.0)

    def test_back_within_10_px_when_it_stays_there_a_second(self):
        rows = self.stopping(lambda s: -30.0 if s < 0.5 else (-12.0 if s < 1.0 else -4.0))
        self.assertAlmostEqual(tf.ramp_stop_figures(rows)["stop_settle_s"], 1.0, delta=FRAME_S)


if __name__ == "__main__":
    unittest.main()
