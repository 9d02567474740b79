#pragma once

// Whether this build runs under AddressSanitizer, which reserves terabytes of
// address space up front and reads /proc at exit. GCC says so with a macro of
// its own, clang only through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define QUARBO_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUARBO_ADDRESS_SANITIZER 1
#endif
#endif

#ifdef QUARBO_ADDRESS_SANITIZER
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
