#pragma once

#include <QByteArray>

// The text without its blanks, as `Trim_Blank` gives it: how an address field's slots become
// a plain dotted address.
QByteArray trimBlank(const QByteArray& text);
