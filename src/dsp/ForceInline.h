#pragma once

// For small per-sample helpers the compiler's size heuristics would leave as calls:
// a call per sub-sample costs more than the helper itself.
#if defined(__GNUC__) || defined(__clang__)
  #define KOLT_FORCE_INLINE inline __attribute__ ((always_inline))
#elif defined(_MSC_VER)
  #define KOLT_FORCE_INLINE __forceinline
#else
  #define KOLT_FORCE_INLINE inline
#endif
