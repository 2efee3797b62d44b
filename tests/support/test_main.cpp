#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

#ifdef KELVARION_TSAN_SUPPRESSIONS
// ThreadSanitizer reads its options before main(): built in, they hold however a test binary is
// started (CTest, by hand, under gdb). Some tests start programs (the X tools, the mail
// program): the child execs at once, so the threads the parent starts after the fork are safe.
extern "C" const char* __tsan_default_options() {
    return "die_after_fork=0:suppressions=" KELVARION_TSAN_SUPPRESSIONS;
}
#endif

int main(int argc, char** argv) {
    // Widgets need a platform; tests never open a real display.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
