// Internal invariants. CHECK guards conditions that only a programming error can
// break (face numbers, stage numbers, table bounds); input never reaches them.
// A failure prints the condition's text and ends the program.
#pragma once

[[noreturn]] void check_failed(const char* cond, const char* file, int line);

#define CHECK(c) ((c) ? (void)0 : check_failed(#c, __FILE__, __LINE__))
// A face number, 0..n_faces-1 (cube/face_map.h): the count is written out
// because the failure prints the condition's text as it stands.
#define CHECK_FACE(f) CHECK(0 <= (f) && (f) < 6)
