/*
 * Defines the one OverlayState the overlay's code shares, with its members' defaults.
 */
#include "overlay/overlay_state.h"

OverlayState overlay;
