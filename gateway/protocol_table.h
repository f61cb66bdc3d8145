#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include "gateway/request_code.h"

// What the gateway is asked and what it answers: one row per request, with the command that
// asks for it, the word the gateway echoes when it starts answering, the step of the read it
// is (0 outside the read of every setting) and the request its end tag leads to.
struct RequestRow {
    qint32 code;
    QByteArrayView command;  // with its line end; the login's is followed by its words
    QByteArrayView echo;     // empty when the answer is not known by an echo
    int readStep;
    qint32 next;  // RequestCode::None when the answer ends a chain
};

extern const RequestRow kRequests[14];

// The row of a request, or nullptr.
const RequestRow* requestRow(qint32 code);
// The request whose answer starts with this echoed word; RequestCode::None for any other.
qint32 requestEchoed(const QByteArray& word);

// The tags around a script and around every answer.
inline constexpr QByteArrayView kStartTag = "!START-TAG!";
inline constexpr QByteArrayView kEndTag = "!END-TAG!";
// The login command's word, followed by the ID and the password.
inline constexpr QByteArrayView kLoginWord = "start-login";
// The gateway's answer to a login: "Login ok" or "Login incorrect".
inline constexpr QByteArrayView kLoginAnswer = "Login";
inline constexpr QByteArrayView kLoginAccepted = "ok";
inline constexpr QByteArrayView kLoginRefused = "incorrect";
inline constexpr QByteArrayView kModelAnswer = "model";
// The probe of a serial line: out of whatever mode the gateway is in, then a question that a
// gateway answers with its command list (which echoes the WAN request).
inline constexpr QByteArrayView kProbeLeave[] = {"\r", "\r", "end\r", "exit\r"};
inline constexpr QByteArrayView kProbeEscape = "\x1b";
inline constexpr QByteArrayView kProbeAsk[] = {"\r", "?"};
// Commands outside the read chain.
inline constexpr QByteArrayView kRestartCommand = "reboot-system\r";
inline constexpr QByteArrayView kEndSetupCommand = "end-zorv-setup\r";
// The status page's second half, asked for after the WAN status has begun.
inline constexpr QByteArrayView kPagerNext = " ";
