// The program that holds a precompiled header for the test programs (see
// vestralon_pch_holder in src/CMakeLists.txt); it is never run.
int main() { return 0; }
