#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QWidget>

// The widget of that object name inside a window; a test failure when there is none.
template <typename W = QWidget>
W* findWidget(const QWidget& in, const QString& name) {
    W* w = in.findChild<W*>(name);
    EXPECT_NE(w, nullptr) << name.toStdString();
    return w;
}
