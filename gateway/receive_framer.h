#pragma once

#include <functional>

#include <QByteArray>

#include "gateway/targv.h"

// Cuts the bytes from the gateway into tokens and lines. In reader mode it fills the argument
// vector (tokens split on blanks and NUL bytes, the line ended by CR or LF) and reports every
// line end; in status mode it collects whole lines for the status page, dropping the pager's
// prompt. It works on the connection object's own fields, which the rest of the system reads.
class ReceiveFramer {
public:
    // The most one token or status line collects; a flood without separators or line ends is
    // cut here and its excess dropped. The gateway's words, values and status lines are far
    // shorter. What a read fills from tokens (1,024 voice ports with their numbers), the
    // script, report and diff made from it and the status page's scrollback grow with this
    // bound: at 1 KiB one target holds at most about 30 MB however its gateway floods.
    static constexpr int kTokenLimit = 1024;
    // The most the text of the vector's entries and the token being collected may hold
    // together. A line of 2,048 tokens of kTokenLimit would hold 2 MiB; no gateway line comes
    // near this bound, so a line that reaches it is a flood: the framer empties itself,
    // reports it (onFlood) and takes no further byte until reset().
    static constexpr qsizetype kLineBytes = 256 * 1024;

    ReceiveFramer(Targv& argv, qint32& argc, QByteArray& tokenBuffer)
        : m_argv(argv), m_argc(argc), m_token(tokenBuffer) {}

    // Called at every line end in reader mode, with the vector filled.
    std::function<void()> onLine;
    // Called with every status line, without its line end.
    std::function<void(const QByteArray& line)> onStatusLine;
    // Called once when the tokens would hold more than kLineBytes.
    std::function<void()> onFlood;

    void readerByte(char b);
    // Over the serial link a status line ends with LF (its CR still in the line); over TCP
    // with CR, and LF is dropped.
    void statusByte(char b, bool serial);

    // Entries of the vector that may hold text: [0, used()). Entries past it are empty unless
    // written from outside the framer.
    int used() const { return m_used; }
    // What a command sent to the gateway does to the vector: the next token is the first,
    // and the first half of the entries is emptied.
    void clearForCommand();
    // Starts afresh: every entry, the token and the count emptied, a flood forgotten.
    void reset();

    // The bytes of text the entries and the token being collected hold now.
    qsizetype heldBytes() const { return m_entryBytes + m_token.size(); }
    // Whether a flood emptied the framer and it takes no byte until reset().
    bool flooded() const { return m_flooded; }

private:
    void storeToken();
    void append(char b);
    void flood();

    Targv& m_argv;
    qint32& m_argc;
    QByteArray& m_token;
    int m_used = 0;
    // The bytes of text in the entries [0, m_used).
    qsizetype m_entryBytes = 0;
    bool m_flooded = false;
};
