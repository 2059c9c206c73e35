// Finding a multitasker at start-up, and giving time slices back to it.
#pragma once

void mt_detect();
void mt_idle();
