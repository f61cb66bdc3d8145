#pragma once

#include <QByteArray>
#include <QList>

// The known setting names nearest to a misspelt one (at most three, nearest first); none
// when nothing is near enough to be meant.
QList<QByteArray> nearestSettingNames(const QByteArray& name);
