#pragma once

#include <QTemporaryDir>
#include <memory>

#include "app/U_login.h"
#include "gateway/request_code.h"
#include "tests/support/link_fixture.h"
#include "tools/gateway-sim/gateway_server.h"

// The real windows against the gateway simulator, in process: on a free TCP port and on a
// pseudo-terminal in the test's own folder.
class GatewayTest : public WindowTest {
protected:
    void startGateway(const gwsim::GatewayConfig& config, gwsim::ServerOptions options = {}) {
        options.port = 0;
        options.ptyPath = dir.filePath("serial").toLocal8Bit();
        gateway = std::make_unique<gwsim::GatewayServer>(config, options);
        QString error;
        ASSERT_TRUE(gateway->start(&error)) << error.toStdString();
        useShortMessageTexts(main());
        session().readerTap = [this](const LineTokens& v) {
            if (v[0] == "!END-TAG!" && session().Request_Code == RequestCode::Dns) {
                readComplete = true;
            }
        };
        main().show();
    }

    // Connect pressed, the dialog filled and confirmed.
    void openLink(bool serial) {
        main().BB_Connect.click();
        ASSERT_TRUE(conn().visible());
        if (serial) {
            conn().RB_Serial.click();
            session().setSerialPort(gateway->options().ptyPath);
        } else {
            conn().RB_TCP.click();
            conn().ED_host.setText("127.0.0.1");
            conn().ED_TCP.setText(QByteArray::number(gateway->tcpPort()));
        }
        conn().BB_Connect.click();
    }

    void logIn(const QByteArray& id = "admin", const QByteArray& password = "admin") {
        F_Login->ED_ID.setText(id);
        F_Login->ED_Password.setText(password);
        F_Login->BB_OK.click();
    }

    // The whole way from Connect to the end of the read.
    void connectAndRead(bool serial) {
        openLink(serial);
        ASSERT_TRUE(F_Login->visible()) << "no login dialog";
        readComplete = false;
        logIn();
        ASSERT_TRUE(waitUntil([&] { return readComplete; }, 60000)) << "the read did not end";
    }

    QTemporaryDir dir;
    std::unique_ptr<gwsim::GatewayServer> gateway;
    bool readComplete = false;
};
