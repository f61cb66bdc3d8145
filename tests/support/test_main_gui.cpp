/*
 * Runs the widget tests without a display, from inside a scratch working directory.
 */
#include <gtest/gtest.h>
#include <QApplication>

#include "tests/support/drain_listener.h"
#include "tests/support/test_directory.h"

int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform plugin when constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new DrainAfterEachTest);
    TestDirectory directory;
    return RUN_ALL_TESTS();
}
