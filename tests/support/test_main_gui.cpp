#include <gtest/gtest.h>
#include <QApplication>

#include "tests/support/test_directory.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    TestDirectory directory;
    return RUN_ALL_TESTS();
}
