/*
 * Runs every linked test from a scratch directory with an event loop available.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include "tests/support/test_directory.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    TestDirectory directory;
    return RUN_ALL_TESTS();
}
