/* What orvisto-desk tells the command's processes and the libraries
   preloaded into them through the environment: each variable's name once.
   C, for the port's preload, and C++. */
#pragma once

/* The board's pseudo-terminal, which /dev/ttyACM0 and /dev/orvisto-board
   stand for. */
static const char kDeskPortVariable[] = "ORVISTO_DESK_PORT";

/* The shared state's inherited descriptor, and the file's identity
   ("DEVICE:INODE"), by which a reader tells it from another file that took
   the number. */
static const char kDeskStateFdVariable[] = "ORVISTO_DESK_STATE_FD";
static const char kDeskStateIdVariable[] = "ORVISTO_DESK_STATE_ID";

/* The mount camera's scene: which camera it is, the target's motion and
   when it begins, the field of view, the trace (empty: none). */
static const char kDeskCameraVariable[] = "ORVISTO_DESK_CAMERA";
static const char kDeskTargetVariable[] = "ORVISTO_DESK_TARGET";
static const char kDeskAtVariable[] = "ORVISTO_DESK_AT";
static const char kDeskFovVariable[] = "ORVISTO_DESK_FOV";
static const char kDeskTraceVariable[] = "ORVISTO_DESK_TRACE";

/* The room's scene effects, each "1" when on: the sticky note, the hues
   near the target's, the motion blur; the light's event ("off", "warm",
   "window"; empty: none) and when it comes. */
static const char kDeskDistractorVariable[] = "ORVISTO_DESK_DISTRACTOR";
static const char kDeskBackgroundVariable[] = "ORVISTO_DESK_BACKGROUND";
static const char kDeskBlurVariable[] = "ORVISTO_DESK_BLUR";
static const char kDeskLightVariable[] = "ORVISTO_DESK_LIGHT";
static const char kDeskLightAtVariable[] = "ORVISTO_DESK_LIGHT_AT";
