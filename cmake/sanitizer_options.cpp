// The UndefinedBehaviorSanitizer's options of every test program: a report
// names the calls that led to it, and the first one ends the test. (The
// AddressSanitizer's come from the test's environment, which the tools a test
// starts inherit.)
extern "C" __attribute__((visibility("default"), used)) const char* __ubsan_default_options() {
  return "print_stacktrace=1:halt_on_error=1";
}
