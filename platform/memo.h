#pragma once

#include "platform/control.h"

// A multi-line text area kept as a list of lines.
class Memo : public Control {
    Q_OBJECT
public:
    Memo(Control* parent, const char* name) : Control(Kind::Memo, parent, name) {}

    const QList<QByteArray>& lines() const { return m_lines; }
    QByteArray text() const;
    void append(const QByteArray& line);
    void clear();
    // The operator's edit of the whole text.
    void setText(const QByteArray& text);

    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly);

signals:
    void lineAppended(const QByteArray& line);
    void linesReset();

private:
    QList<QByteArray> m_lines;
    bool m_readOnly = false;
};
