#pragma once

#include <QtGlobal>

#include "gateway/gateway_session.h"
#include "gateway/request_code.h"

// The response a session is reading, picked by one byte: its low bits the request, 0x40 a
// start tag already seen, 0x80 the script already sent.
inline void pickResponse(GatewaySession& session, quint8 pick) {
    using R = RequestCode;
    static const qint32 codes[] = {R::None,
                                   R::Wan,
                                   R::Lan,
                                   R::Dns,
                                   R::AutoUpgrade,
                                   R::Service,
                                   R::ServicePort,
                                   R::Login,
                                   R::Version,
                                   R::Model,
                                   R::Voip,
                                   R::Save,
                                   R::GatekeeperStatus,
                                   R::WanStatus,
                                   R::Pstn};
    session.Request_Code = codes[pick % (sizeof codes / sizeof codes[0])];
    session.Start_Tag_Count = pick & 0x40 ? 1 : 0;
    session.Script_Sent = pick & 0x80;
}
