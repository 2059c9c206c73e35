// Small operations on NUL-terminated byte strings, in place.
#pragma once

// Removes every CR and LF from the end of s; returns s.
char* strip_eol(char* s);
// Removes leading blanks (spaces only) by moving the text down; returns s.
char* strip_leading(char* s);
// Removes trailing blanks (spaces only); returns s.
char* strip_trailing(char* s);
// The first place in text where pattern matches, letters compared without
// regard to case; null when there is none.
const char* find_nocase(const char* text, const char* pattern);
