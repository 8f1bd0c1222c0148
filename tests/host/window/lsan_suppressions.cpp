// The window system's libraries keep some memory until the process ends; a
// leak check of our code must not report theirs.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libX11.so\nleak:libdbus-1.so\nleak:libSDL2-2.0.so\n";
}
