#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Views are checked offscreen with the software renderer, whatever the caller set.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
