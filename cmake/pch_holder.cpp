// The file of no code that holds a precompiled header for the targets that
// reuse it (see vestralon_pch_holder in src/CMakeLists.txt). Compiled into
// a program that is never run, or into objects that are never linked.
int main() { return 0; }
