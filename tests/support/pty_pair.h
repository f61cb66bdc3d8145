#pragma once

#include <QByteArray>

// A pseudo-terminal: the utility opens slavePath() as its serial port, the test plays the
// gateway on the master side.
class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    QByteArray slavePath() const { return m_slavePath; }
    int masterFd() const { return m_master; }
    void write(const QByteArray& bytes);
    // Everything that arrives within the quiet period after the last byte, up to the limit.
    QByteArray readAll(int quietMs = 50, int limitMs = 5000);
    // What has arrived already, without waiting.
    QByteArray readNow();
    // Reads until exactly count bytes have arrived or the limit passes.
    QByteArray read(int count, int limitMs = 5000);

private:
    int m_master = -1;
    int m_keepOpen = -1;
    QByteArray m_slavePath;
};
