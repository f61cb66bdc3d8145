#include <gtest/gtest.h>
#include <QApplication>

#include "tests/support/drain_listener.h"
#include "tests/support/test_directory.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new DrainAfterEachTest);
    TestDirectory directory;
    // Backups the window and zorv-cli keep go to the test's own folder, never the user's.
    qputenv("XDG_STATE_HOME", QFile::encodeName(directory.filePath(QStringLiteral("state"))));
    return RUN_ALL_TESTS();
}
