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
};

// GCC says __SANITIZE_THREAD__ and __SANITIZE_ADDRESS__; clang 14 only
// answers __has_feature.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VORBEL_TEST_TSAN 1
#elif __has_feature(address_sanitizer)
#define VORBEL_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__) || defined(VORBEL_TEST_TSAN)
inline constexpr SanitizerBuild kSanitizer{"ThreadSanitizer", 66};
#elif defined(__SANITIZE_ADDRESS__) || defined(VORBEL_TEST_ASAN)
inline constexpr SanitizerBuild kSanitizer{"AddressSanitizer", 1};
#else
inline constexpr SanitizerBuild kSanitizer{"", 0};
#endif

}  // namespace vorbel::test
