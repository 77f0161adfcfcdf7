// GoogleTest main for window tests: one QApplication for the whole run, destroyed when it ends.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Test listing at build time runs without the test environment; windows stay off screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
