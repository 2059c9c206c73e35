// A caller who does not read holds the door's output in the serial driver.
// The session is still supervised meanwhile: its deadline ends it, and the
// sysop's Alt-X and Alt-H act. Once the door has begun to end, what the
// caller has not taken within a few seconds is given up, so that no caller
// can keep the door, and the node, for ever.
#pragma once

// How long an ending door waits, in all, for the caller to take its output.
constexpr int ENDING_GRACE_SECONDS = 3;

// Set once the door has begun to end.
extern bool door_is_ending;

// The door has begun to end (a farewell, Alt-X, the shut-down); the grace
// starts when its output is first held. Later calls change nothing.
void door_ending();
// Called while the driver refuses a character or still holds output. Ends
// the door when its deadline has passed or the sysop asks to; false once
// the door is ending and its grace is over: stop waiting for the caller.
bool output_held();
