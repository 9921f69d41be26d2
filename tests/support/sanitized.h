// QUENTAR_SANITIZED is defined in a build with the address sanitizer, which
// slows every record down: the large-file tests take smaller files there.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define QUENTAR_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUENTAR_SANITIZED 1
#endif
#endif
