// Linked into every program of the sanitizer build (tools/sanitize), so the
// options hold even where a test starts the probe with a clean environment:
// stop at the first report, count leaks, and end with an exit code no run of
// the probe ever has, so no test can mistake a report for a normal failure.
extern "C" {

const char* __asan_default_options() {
  return "halt_on_error=1:detect_leaks=1:exitcode=86:strict_string_checks=1:"
         "detect_stack_use_after_return=1:check_initialization_order=1";
}

const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1:exitcode=86"; }

const char* __lsan_default_options() { return "exitcode=86:print_suppressions=0"; }

// glibc keeps the search path of a locale loaded through LOCPATH for the
// life of the process; the comma-locale tests load one.
const char* __lsan_default_suppressions() { return "leak:argz_add_sep\n"; }

}  // extern "C"
