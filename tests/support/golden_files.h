#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

// Files in tests/data/ that several tests share, kept as the utility writes them.

inline QString goldenFilePath(const char* name) {
    return QString::fromUtf8(ZORV_TEST_DATA_DIR) + QLatin1Char('/') + QString::fromUtf8(name);
}

// A golden file's bytes; the running test fails when the file cannot be read.
inline QByteArray goldenFileBytes(const char* name) {
    QFile file(goldenFilePath(name));
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << file.fileName().toStdString();
        return {};
    }
    return file.readAll();
}

// A golden script's lines, without their LF ends.
inline QList<QByteArray> goldenScriptLines(const char* name) {
    QList<QByteArray> lines = goldenFileBytes(name).split('\n');
    if (lines.last().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}

// The worked example: PPPoE WAN without QoS, local PC on DHCP, upgrade at its defaults, FTP,
// SNMP and TFTP off; H323 with ID, password, primary gatekeeper and area number; two phone
// rows. As the window's Export writes it, without the comment lines.
inline QList<QByteArray> workedExampleScript() {
    return goldenScriptLines("worked-example.cfg");
}
