#pragma once

#include <gtest/gtest.h>

#include <QKeySequence>
#include <QShortcut>
#include <QString>
#include <QWidget>

// The widget of that object name inside a window; a test failure when there is none.
template <typename W = QWidget>
W* findWidget(const QWidget& in, const QString& name) {
    W* w = in.findChild<W*>(name);
    EXPECT_NE(w, nullptr) << name.toStdString();
    return w;
}

// The window's shortcut for that key; a test failure when it has none.
inline QShortcut* findShortcut(const QWidget& in, const QKeySequence& key) {
    for (QShortcut* shortcut : in.findChildren<QShortcut*>()) {
        if (shortcut->key() == key) {
            return shortcut;
        }
    }
    ADD_FAILURE() << key.toString().toStdString();
    return nullptr;
}
