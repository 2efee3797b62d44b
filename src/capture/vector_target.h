#pragma once

// Code between KELVARION_VECTOR_TARGET_BEGIN("feature,…") and KELVARION_VECTOR_TARGET_END is
// compiled for those processor features, whatever the build targets; it must run only where the
// processor has them. g++ and clang spell this differently.

#define KELVARION_PRAGMA(...) _Pragma(#__VA_ARGS__)

#if defined(__clang__)
#define KELVARION_VECTOR_TARGET_BEGIN(features)                                                    \
    KELVARION_PRAGMA(clang attribute push(__attribute__((target(features))), apply_to = function))
#define KELVARION_VECTOR_TARGET_END KELVARION_PRAGMA(clang attribute pop)
#else
// g++ 12 takes the intrinsics' deliberately undefined registers for uninitialised ones.
#define KELVARION_VECTOR_TARGET_BEGIN(features)                                                    \
    KELVARION_PRAGMA(GCC push_options)                                                             \
    KELVARION_PRAGMA(GCC target(features))                                                         \
    KELVARION_PRAGMA(GCC diagnostic push)                                                          \
    KELVARION_PRAGMA(GCC diagnostic ignored "-Wmaybe-uninitialized")
#define KELVARION_VECTOR_TARGET_END                                                                \
    KELVARION_PRAGMA(GCC diagnostic pop)                                                           \
    KELVARION_PRAGMA(GCC pop_options)
#endif
