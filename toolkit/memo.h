#pragma once

#include "toolkit/control.h"

// What a memo tells those who mirror it, beside what every control does.
class MemoEvents : public ControlEvents {
    Q_OBJECT
signals:
    void lineAppended(const QByteArray& line);
    void linesReset();
};

// A multi-line text area kept as a list of lines. It holds at most maxLines lines, a
// scrollback: appending beyond it drops the oldest line, so a talkative peer cannot make
// it grow without end.
class Memo : public Control {
public:
    static constexpr int kDefaultMaxLines = 10000;

    Memo(Control* parent, const char* name) : Control(Kind::Memo, parent, name) {}

    const QList<QByteArray>& lines() const { return m_lines; }
    QByteArray text() const;
    void append(const QByteArray& line);
    void clear();
    // The operator's edit of the whole text; only its last maxLines lines are kept.
    void setText(const QByteArray& text);

    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly);

    int maxLines() const { return m_maxLines; }
    // At least one line; lowering it drops the oldest lines beyond it.
    void setMaxLines(int maxLines);

    MemoEvents* events() { return static_cast<MemoEvents*>(Control::events()); }

protected:
    std::unique_ptr<ControlEvents> makeEvents() override;

private:
    MemoEvents* eventsIfFollowed() const {
        return static_cast<MemoEvents*>(Control::eventsIfFollowed());
    }
    // Tells those who follow the memo that its lines were replaced.
    void announceReset();

    // Drops the oldest lines beyond the limit; true when it dropped any.
    bool trim();

    QList<QByteArray> m_lines;
    bool m_readOnly = false;
    int m_maxLines = kDefaultMaxLines;
};
