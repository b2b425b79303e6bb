// Sanitizer settings every fuzz target runs with, whoever starts it (scripts, CTest, by hand).
//
// The allocator refuses any single block over 256 MiB, as a smaller machine would: psens must then
// answer with its out-of-memory error. A refused plain `new` (which cannot return null) still
// ends the run, so a large allocation that bypasses the checked matrix storage is found too.
extern "C" const char* __asan_default_options() {
  return "allocator_may_return_null=1:max_allocation_size_mb=256:detect_leaks=1";
}
extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1"; }
