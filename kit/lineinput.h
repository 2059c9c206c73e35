// The line input editor.
#pragma once

// Reads one line of at most max_len characters (0 means 256) of field kind
// `kind` into door.input_buf and returns it. Only the low 8 bits of each
// argument count.
char* door_input(int max_len, int mask, int upper, int auto_return, int kind);
