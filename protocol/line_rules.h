#pragma once

#include <QtGlobal>

class LineTokens;
class TF_Connection;
class TF_zorv_config_main;

// The most voice ports the reader takes into the phone grid; further ports are ignored.
constexpr int kMaxVoicePorts = 1024;

// Runs the line rules of response `code` (a RequestCode) on one line, writing into the
// settings as the gateway's answers do. True when a rule took the line.
bool applyLineRules(qint32 code, TF_Connection& c, TF_zorv_config_main& m, const LineTokens& t);
