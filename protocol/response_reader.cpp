/*
 * Turns the gateway's answer lines into settings and drives the read forward. An echoed command
 * word sets Request_Code, which decides what handles the lines after it: the login, model or save
 * step, or the general line rules. The end tag of a response looks up the next request in a table,
 * so each answer triggers the following question. Step reports are made only while m_readStep is
 * above 0; the requests go out either way.
 */
#include <utility>

#include "app/U_zorv_config_main.h"
#include "link/U_connection.h"
#include "link/U_debug.h"
#include "link/U_login.h"
#include "platform/message_box.h"
#include "protocol/line_rules.h"
#include "protocol/line_tokens.h"
#include "protocol/request_code.h"

namespace {

// The echoed command words and the response code each one starts.
const std::pair<QByteArrayView, qint32> kEchoWords[] = {
    {"get-wan", RequestCode::Wan},
    {"get-lan", RequestCode::Lan},
    {"get-dns-server", RequestCode::Dns},
    {"get-auto-upgrade", RequestCode::AutoUpgrade},
    {"start-login", RequestCode::Login},
    {"get-service", RequestCode::Service},
    {"get-service-port", RequestCode::ServicePort},
    {"get-version", RequestCode::Version},
    {"get-model", RequestCode::Model},
    {"get-voip", RequestCode::Voip},
    {"get-gatekeeper-status", RequestCode::GatekeeperStatus},
    {"get-wan-status", RequestCode::WanStatus},
    {"get-pstn", RequestCode::Pstn},
};

// The request chain: what the end tag of each response asks for next, and which step of
// the read that request is (the login is step 1, the model step 2).
struct NextRequest {
    qint32 after;
    const char* request;
    int step;
};
// Model and Pstn both lead to get-wan, hence step 3 twice. Dns has no row because the chain ends
// there, and Login has none because readLoginAnswer sends get-model itself.
const NextRequest kNextRequest[] = {
    {RequestCode::Model, "get-wan\r", 3},
    {RequestCode::Wan, "get-lan\r", 4},
    {RequestCode::Lan, "get-auto-upgrade\r", 5},
    {RequestCode::AutoUpgrade, "get-service\r", 6},
    {RequestCode::Service, "get-service-port\r", 7},
    {RequestCode::ServicePort, "get-version\r", 8},
    {RequestCode::Version, "get-voip\r", 9},
    {RequestCode::Voip, "get-dns-server\r", 10},
    {RequestCode::Pstn, "get-wan\r", 3},
};
const int kModelStep = 2;

const QByteArrayView kEndTag = "!END-TAG!";
const QByteArray kRefusedModel = "QX820";

}  // namespace

void TF_Connection::ComPort_Encode_Parsing(const Targv& argv) {
    int used = kArgvSize;
    // Only empty tokens at the end are dropped; one between two words still counts. The tokens
    // "a", "", "b" followed by empties give used = 3.
    while (used > 0 && argv[used - 1].isEmpty()) {
        --used;
    }
    ComPort_Encode_Parsing(LineTokens(argv, used));
}

void TF_Connection::ComPort_Encode_Parsing(const LineTokens& argv) {
    if (readerTap) {
        readerTap(argv);
    }
    for (const auto& [word, code] : kEchoWords) {
        if (sameWord(argv[0], word)) {
            Request_Code = code;
            if (code == RequestCode::Wan) {
                Probe_Reply = true;
            }
            break;
        }
    }

    // The echo line itself also gets here, already under its new code. readLoginAnswer and
    // readModel ignore it because its first word is neither "Login" nor "model".
    switch (Request_Code) {
        case RequestCode::Login:
            readLoginAnswer(argv);
            break;
        case RequestCode::Model:
            readModel(argv);
            break;
        case RequestCode::Save:
            saveHandshake(argv);
            break;
        default:
            applyLineRules(Request_Code, *this, *F_zorv_config_main, argv);
            break;
    }

    if (sameWord(argv[0], kEndTag)) {
        for (const NextRequest& next : kNextRequest) {
            if (Request_Code == next.after) {
                SendGetData(next.request);
                if (m_readStep > 0) {
                    readStepSent(next.step);
                }
                break;
            }
        }
        // The DNS answer is the last of a full read, so its end tag reports success, but only if
        // the step count has reached kReadSteps.
        if (Request_Code == RequestCode::Dns && m_readStep == kReadSteps) {
            endRead(true);
        }
    }
    // This runs for each line taken under the version code, not once per response. On the end tag
    // the blanks follow the get-voip request sent above.
    if (Request_Code == RequestCode::Version) {
        for (int i = 0; i < 6; ++i) {
            SendGetData(" ");
        }
    }
}

void TF_Connection::readLoginAnswer(const LineTokens& argv) {
    if (argv[0] != "Login") {
        return;
    }
    if (argv[1] == "ok") {
        F_Debug->Display.append("Login OK!!");
        F_Login->close();
        SendGetData("get-model\r");
        if (m_readStep > 0) {
            readStepSent(kModelStep);
        }
    } else if (argv[1] == "incorrect") {
        F_Debug->Display.append("Login Incorrect!!");
        // The read is ended as failed before the box and the login window come up for another try.
        endRead(false);
        messageBox(F_zorv_config_main->Msg_Bad_Login, "Error", MsgIcon::Error);
        F_Login->show();
    }
}

void TF_Connection::readModel(const LineTokens& argv) {
    if (argv[0] != "model") {
        return;
    }
    TF_zorv_config_main& m = *F_zorv_config_main;
    const int first = IndexOfStr(argv[1], kRefusedModel);
    F_Debug->Display.append("re : " + QByteArray::number(first));
    // Only an index of 0 refuses the model; any other result accepts it.
    if (IndexOfStr(argv[1], kRefusedModel) != 0) {
        // The cover lifts and Save opens when the whole read has come in.
        m.L_model.setCaption(argv[1]);
        m.BB_Restart.setEnabled(true);
        m_modelAccepted = true;
    } else {
        m_modelAccepted = false;
        m.BB_Save.setEnabled(false);
        messageBox("Access denied. Use Zorv Setup S/W for QX820.", "Error", MsgIcon::Error);
    }
}
