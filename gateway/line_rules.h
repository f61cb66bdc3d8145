#pragma once

#include <QByteArray>
#include <QtGlobal>

class LineTokens;
class SettingsPages;

// The most voice ports the reader takes into the phone grid; further ports are ignored.
constexpr int kMaxVoicePorts = 1024;

// What the reader counts and remembers between the lines of one read.
struct ReadCounters {
    bool All_Up_Found = false;
    qint32 Voice_Port_Count = 0;
    qint32 Pots_Peer_Count = 0;
    qint32 Pattern_Count = 0;
    QByteArray Pending_Pattern;
    bool GK_IP_Found = false;
    bool SIP_Server_Found = false;
    bool Call_Agent_Found = false;
};

// Runs the line rules of response `code` (a RequestCode) on one line, writing into the
// settings as the gateway's answers do. True when a rule took the line.
bool applyLineRules(qint32 code, ReadCounters& c, SettingsPages& m, const LineTokens& t);
