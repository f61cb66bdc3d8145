#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The known setting names nearest to a misspelt one (at most three, nearest first); none
// when nothing is near enough to be meant.
QList<QByteArray> nearestSettingNames(const QByteArray& name);

// What a name no setting has is refused with, wherever it was given: the nearest known names
// and where the rest are listed.
QString unknownSettingMessage(const QByteArray& name);
