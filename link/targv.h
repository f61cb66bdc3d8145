#pragma once

#include <array>

#include <QByteArray>

constexpr int kArgvSize = 2048;

// The tokens of the line being received, entry 0 first.
using Targv = std::array<QByteArray, kArgvSize>;
