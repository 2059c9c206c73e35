// The activity log: time-stamped lines appended to door.log_path.
#pragma once

// Appends one line for text; returns text.
const char* door_log(const char* text);
// "dd Mon yy  hh:mm:ss" for now; valid until the next call.
const char* log_stamp();
