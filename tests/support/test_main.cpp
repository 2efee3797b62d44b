#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

#ifdef KELVARION_TSAN_SUPPRESSIONS
// ThreadSanitizer reads its options before main(): built in, they hold however a test binary is
// started (CTest, by hand, under gdb).
extern "C" const char* __tsan_default_options() {
    return "suppressions=" KELVARION_TSAN_SUPPRESSIONS;
}
#endif

int main(int argc, char** argv) {
    // Widgets need a platform; tests never open a real display.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
