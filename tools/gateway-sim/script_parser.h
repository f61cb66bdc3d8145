#pragma once

#include <QByteArray>
#include <QList>

#include "tools/gateway-sim/gateway_config.h"

namespace gwsim {

struct ParseResult {
    bool ok = false;
    GatewayConfig config;
    int errorLine = 0;  // 1-based
    QByteArray error;
};

// Reads a whole configuration script as the gateway does: strictly. Unknown keywords,
// missing values, malformed addresses and ports are errors. What a script does not carry
// (model, version, the hardware voice ports and their types, the PSTN settings) is kept
// from base.
// With hardwareFromScript (a configuration or state file) the voice ports are the ones the
// script names, each typed by the "! TYPE" comment that follows its voice-port line.
ParseResult parseScript(const QList<QByteArray>& lines, const GatewayConfig& base,
                        bool hardwareFromScript = false);

}  // namespace gwsim
