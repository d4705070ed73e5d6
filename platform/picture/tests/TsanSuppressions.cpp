// OpenCV runs its own loops on TBB, which is not built for ThreadSanitizer:
// TSan cannot see TBB's synchronisation and reports its internals. Only
// consulted in a -DPELLAVO_TSAN=ON build.
extern "C" const char* __tsan_default_suppressions() { return "called_from_lib:libtbb.so.12\n"; }
