// Leak reports the sanitizer should not make for the test programs: libraries
// that keep allocations for the life of the process on purpose. SDL 2.26's
// audio backends and libpulse keep small tables after SDL_QuitSubSystem.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libSDL2\nleak:libpulse\n"; }
