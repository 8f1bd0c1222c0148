// libvncserver never frees a WebSocket viewer's state nor its TLS setup; a
// leak check of our code must not report theirs.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libvncserver.so\nleak:libgnutls.so\n";
}
