// Whether this build runs under AddressSanitizer, which makes the long
// sweeps several times slower: they then sample where the release build
// covers every case.
#pragma once

namespace vyn::test {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitizedBuild = true;
#else
inline constexpr bool kSanitizedBuild = false;
#endif
#else
inline constexpr bool kSanitizedBuild = false;
#endif

#if defined(__SANITIZE_THREAD__)
inline constexpr bool kThreadSanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
inline constexpr bool kThreadSanitizedBuild = true;
#else
inline constexpr bool kThreadSanitizedBuild = false;
#endif
#else
inline constexpr bool kThreadSanitizedBuild = false;
#endif

// A sanitizer's shadow memory (and the freed blocks AddressSanitizer keeps)
// swamp what a process itself holds: its peak memory means nothing then.
inline constexpr bool kMemoryMeasurable = !kSanitizedBuild && !kThreadSanitizedBuild;

}  // namespace vyn::test
