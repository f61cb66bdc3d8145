#pragma once

#include <QtGlobal>

// Which response the reader is reading (`Request_Code`): set from the echoed command word,
// by the login dialog, the debug console, the save procedure and the script writer.
struct RequestCode {
    enum : qint32 {
        None = 0,
        Wan = 1,
        Lan = 2,
        Dns = 3,
        AutoUpgrade = 4,
        Service = 5,
        ServicePort = 6,
        Login = 7,
        Version = 8,
        Model = 9,
        Voip = 12,
        Save = 13,
        GatekeeperStatus = 15,
        WanStatus = 16,
        Pstn = 17,
    };
};
