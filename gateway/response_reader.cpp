/*
 * Reads the gateway's answers line by line and keeps the chain of requests moving. An echoed
 * command word in the first token switches Request_Code, which then selects the login, model, save
 * or rule-table handling. An end tag sends the request that the table names next, so each request
 * waits for the previous answer to finish.
 */
#include "gateway/gateway_session.h"
#include "gateway/line_rules.h"
#include "gateway/line_tokens.h"
#include "gateway/protocol_table.h"
#include "settings/settings_pages.h"

namespace {

const QByteArray kRefusedModel = "QX820";

// Whether the text starts with the name; the console is told what was compared.
bool startsWith(GatewaySession& session, const QByteArray& text, const QByteArray& name) {
    if (session.traceFollowed()) {
        emit session.traceLine(text.left(name.size()) + " : " + name);
    }
    return text.startsWith(name);
}

}  // namespace

// Trailing empty entries are left out of the copy; LineTokens reads them as empty anyway.
void GatewaySession::readLine(const Targv& tokens) {
    int used = tokens.held();
    while (used > 0 && tokens[used - 1].isEmpty()) {
        --used;
    }
    readLine(LineTokens(tokens, used));
}

void GatewaySession::readLine(const LineTokens& tokens) {
    if (readerTap) {
        readerTap(tokens);
    }
    const qint32 echoed = requestEchoed(tokens[0]);
    if (echoed != RequestCode::None) {
        // The code stays in force for the lines that follow, until another echo or other code
        // changes it.
        Request_Code = echoed;
        if (echoed == RequestCode::Wan) {
            Probe_Reply = true;
        }
    }

    switch (Request_Code) {
        case RequestCode::Login:
            readLoginAnswer(tokens);
            break;
        case RequestCode::Model:
            readModel(tokens);
            break;
        case RequestCode::Save:
            saveHandshake(tokens);
            break;
        default:
            applyLineRules(Request_Code, counters, m_pages, tokens);
            break;
    }

    // Checked after the line was handled, under the code of the answer that is ending.
    if (sameWord(tokens[0], kEndTag)) {
        const RequestRow* row = requestRow(Request_Code);
        // The login's answer has no end tag that leads on: its "Login ok" does.
        if (row && row->code != RequestCode::Login && row->next != RequestCode::None) {
            // The dereference relies on every next code in kRequests, other than None, having a
            // row of its own.
            const RequestRow& next = *requestRow(row->next);
            sendCommand(next.command.toByteArray());
            if (m_readStep > 0) {
                readStepSent(next.readStep);
            }
        }
        // Dns has no next request, so a full read that has reached its last step is closed here.
        if (Request_Code == RequestCode::Dns && m_readStep == kReadSteps) {
            endRead(true);
        }
    }
    if (Request_Code == RequestCode::Version) {
        sendCommandRepeated(kPagerNext.toByteArray(), 6);
    }
}

// Acceptance sends the model request from here, because the end tag is ignored for Login. Lines
// that do not start with the answer word, or carry another second word, change nothing.
void GatewaySession::readLoginAnswer(const LineTokens& tokens) {
    if (tokens[0] != kLoginAnswer) {
        return;
    }
    if (tokens[1] == kLoginAccepted) {
        emit traceLine("Login OK!!");
        emit loginAccepted();
        const RequestRow& model = *requestRow(RequestCode::Model);
        sendCommand(model.command.toByteArray());
        if (m_readStep > 0) {
            readStepSent(model.readStep);
        }
    } else if (tokens[1] == kLoginRefused) {
        emit traceLine("Login Incorrect!!");
        endRead(false);
        fail(SessionFailure::Reason::BadLogin);
    }
}

void GatewaySession::readModel(const LineTokens& tokens) {
    if (tokens[0] != kModelAnswer) {
        return;
    }
    // Gives 0 or -1, in the manner of an index search, for the console only.
    const int first = startsWith(*this, tokens[1], kRefusedModel) ? 0 : -1;
    emit traceLine("re : " + QByteArray::number(first));
    // The name is compared as a prefix, so a longer model name that begins with the refused one is
    // refused too.
    if (!startsWith(*this, tokens[1], kRefusedModel)) {
        // The read finishes, and Save opens, when the whole read has come in.
        m_pages.L_model.setCaption(tokens[1]);
        m_modelAccepted = true;
        emit modelAccepted();
    } else {
        m_modelAccepted = false;
        fail(SessionFailure::Reason::RefusedModel, tokens[1]);
    }
}
