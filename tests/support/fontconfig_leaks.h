#pragma once
// Fontconfig keeps its caches for the life of the process; they are not leaks of ours.
// Weak: every test file that paints text may carry it, whether the files link apart or together.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\nleak:libfreetype\n";
}
