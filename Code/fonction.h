// Vision and motor functions of the Orvisto tracker, all in one header: the
// header of each library that holds them. The tree's own files include the
// narrow header they use.
#pragma once

#include "Code/motor/controller.h"      // orvisto_motor
#include "Code/motor/motor_link.h"      // orvisto_motor
#include "Code/vision/faces.h"          // orvisto_views
#include "Code/vision/frame_convert.h"  // orvisto_frame_convert
#include "Code/vision/locator.h"        // orvisto_vision
#include "Code/vision/overlay.h"        // orvisto_vision
#include "Code/vision/ring.h"           // orvisto_ring
#include "Code/vision/tuning.h"         // orvisto_views
