// The sanitizer this test build runs under, and what it leaves on a program's
// standard error: the report of a fault, which names it ("ERROR:
// ThreadSanitizer: SEGV on unknown address ..."), with an exit code of its
// own. Tests that crash a program on purpose expect these, so that they hold
// in the AddressSanitizer build (make test) and the ThreadSanitizer one (make
// tsan) alike.
#pragma once

namespace vorbel::test {

struct SanitizerBuild {
  const char* name;   // "" without a sanitizer: the fault's signal ends the program
  int faultExitCode;  // a program's exit code after the report of a fault
  // Whether a program that met nothing to report writes nothing. The
  // ThreadSanitizer build symbolizes the races its suppressions then leave
  // out, and the symbolizer complains on the program's standard error about
  // the fontconfig caches it is asked to read as code.
  bool quietWithoutReport;
};

#if defined(__SANITIZE_THREAD__)
inline constexpr SanitizerBuild kSanitizer{"ThreadSanitizer", 66, false};
#elif defined(__SANITIZE_ADDRESS__)
inline constexpr SanitizerBuild kSanitizer{"AddressSanitizer", 1, true};
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr SanitizerBuild kSanitizer{"AddressSanitizer", 1, true};
#else
inline constexpr SanitizerBuild kSanitizer{"", 0, true};
#endif
#else
inline constexpr SanitizerBuild kSanitizer{"", 0, true};
#endif

}  // namespace vorbel::test
