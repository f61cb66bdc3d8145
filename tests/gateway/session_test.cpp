#include <gtest/gtest.h>

#include <QSignalSpy>

#include "configuration/setting_names.h"
#include "gateway/gateway_session.h"
#include "gateway/protocol_table.h"
#include "gateway/script_writer.h"
#include "settings/settings_pages.h"
#include "tests/support/link_fixture.h"
#include "tests/support/wait.h"

namespace {

// A session over its own settings and the recording fake: no window exists.
class SessionTest : public ::testing::Test {
protected:
    void TearDown() override { drainPostedEvents(); }

    void read(qint32 code, const QList<QByteArray>& lines) {
        session.Request_Code = code;
        for (const QByteArray& line : lines) {
            far.write(line + "\r");
        }
    }

    QByteArray setting(const QByteArray& name) const {
        for (const auto& [n, value] : currentSettings(pages, true)) {
            if (n == name) {
                return value;
            }
        }
        return "(no such setting)";
    }

    SettingsPages pages;
    GatewaySession session{pages};
    FakeLink& far{attachFakeLink(session)};
};

// The gateway's lines as the reader takes them: each row a response, its lines, and a setting
// with the value they leave. The rows run in order on the same settings, as one read would.
struct ReadRow {
    qint32 code;
    QList<QByteArray> lines;
    QByteArray setting;
    QByteArray value;
};

const ReadRow kReadRows[] = {
    {RequestCode::Wan,
     {"encapsulation pppoe", "ppp pap sent-username id1 password pw1"},
     "pppoe.id",
     "id1"},
    {RequestCode::Wan, {"no ip address", "ip address 10.1.2.3 255.0.0.0"}, "wan.ip", "10.1.2.3"},
    {RequestCode::Lan, {"ip dhcp-group 0"}, "pc.mode", "dhcp"},
    {RequestCode::AutoUpgrade, {"auto-upgrade url ftp://x"}, "upgrade.url", "ftp://x"},
    {RequestCode::Service, {"service httpd"}, "service.http", "on"},
    {RequestCode::ServicePort, {"service-port httpd 8080"}, "service.http.port", "8080"},
    {RequestCode::Voip, {"h323-id gw7"}, "h323.id", "gw7"},
    {RequestCode::Voip, {"sip-username u", "sip-server 5.5.5.5"}, "voip.protocol", "sip"},
};

// Settings as the writer puts them: each row a setting, its value and a line of the script.
struct WriteRow {
    QByteArray setting;
    QByteArray value;
    QByteArray line;
};

const WriteRow kWriteRows[] = {
    {"h323.id", "gw9", "h323-id gw9"},
    {"service.http.port", "8081", "service-port httpd 8081"},
    {"service.telnet", "on", "service telnetd"},
};

}  // namespace

TEST_F(SessionTest, ReadLinesBecomeSettings) {
    for (const ReadRow& row : kReadRows) {
        SCOPED_TRACE(row.lines.join(" / ").constData());
        read(row.code, row.lines);
        EXPECT_EQ(setting(row.setting), row.value);
    }
}

TEST_F(SessionTest, SettingsBecomeScriptLines) {
    for (const WriteRow& row : kWriteRows) {
        SCOPED_TRACE(row.setting.constData());
        QString error;
        ASSERT_TRUE(applySetting(pages, row.setting, row.value, &error)) << error.toStdString();
        EXPECT_TRUE(configurationScript(pages).contains(row.line));
    }
}

// Whatever the table holds: every echoed word starts its response, exactly and case by case.
TEST_F(SessionTest, EveryEchoedWordOfTheTableStartsItsResponse) {
    for (const RequestRow& row : kRequests) {
        if (row.echo.isEmpty()) {
            continue;
        }
        SCOPED_TRACE(row.echo.data());
        read(RequestCode::None, {row.echo.toByteArray()});
        EXPECT_EQ(session.Request_Code, row.code);
        read(RequestCode::Service,
             {row.echo.toByteArray().toUpper(), row.echo.toByteArray() + "x"});
        EXPECT_EQ(session.Request_Code, RequestCode::Service);
    }
    // A line of blanks echoes nothing.
    read(RequestCode::Wan, {""});
    EXPECT_EQ(session.Request_Code, RequestCode::Wan);
    // The WAN's echo, even with more words, is what the serial probe waits for.
    session.Probe_Reply = false;
    read(RequestCode::None, {"get-wan something"});
    EXPECT_TRUE(session.Probe_Reply);
}

// The end tag of each response asks for the request the table names next, and nothing else.
TEST_F(SessionTest, EveryEndTagAsksForTheNextRequestOfTheTable) {
    for (const RequestRow& row : kRequests) {
        if (row.code == RequestCode::Login || row.code == RequestCode::Save) {
            continue;
        }
        SCOPED_TRACE(row.command.data());
        far.readRest();
        read(row.code, {kEndTag.toByteArray()});
        QByteArray expected;
        if (row.next != RequestCode::None) {
            expected = requestRow(row.next)->command.toByteArray();
        }
        if (row.code == RequestCode::Version) {
            // The version's pager wants a blank for each of its lines.
            expected += QByteArray(6, ' ');
        }
        EXPECT_EQ(far.readRest(), expected);
    }
}

// Failures reach whoever drives the session as a typed reason, never as a text.
TEST_F(SessionTest, FailuresAreTyped) {
    QSignalSpy failed(&session, &GatewaySession::failed);
    read(RequestCode::Login, {"Login incorrect"});
    read(RequestCode::Model, {"model QX820-B"});
    pages.RG_Network_type.setItemIndex(0);
    pages.ED_PPPoE_ID.setText("");
    EXPECT_FALSE(session.save());
    ASSERT_EQ(failed.size(), 3);
    using Reason = SessionFailure::Reason;
    EXPECT_EQ(failed[0][0].value<SessionFailure>().reason, Reason::BadLogin);
    EXPECT_EQ(failed[1][0].value<SessionFailure>().reason, Reason::RefusedModel);
    const SessionFailure refused = failed[2][0].value<SessionFailure>();
    EXPECT_EQ(refused.reason, Reason::SaveRefused);
    ASSERT_TRUE(refused.refusal.has_value());
    EXPECT_EQ(refused.refusal->kind, SaveRefusal::Kind::PppoeIncomplete);
    EXPECT_EQ(refused.refusal->page, &pages.Tab_LAN);
    // Nothing of a refused save went out.
    EXPECT_FALSE(far.readRest().contains("write-system"));
}

// A gateway that hangs up right after many lines: every line is read, in order, before the
// session says the link was lost, once.
TEST_F(SessionTest, LinesSentBeforeAHangUpAreReadBeforeTheLinkIsLost) {
    QSignalSpy failed(&session, &GatewaySession::failed);
    QSignalSpy closed(&session, &GatewaySession::linkClosed);
    QList<QByteArray> read;
    int readWhenClosed = -1;
    session.readerTap = [&](const LineTokens& v) { read.append(v[0]); };
    QObject::connect(&session, &GatewaySession::linkClosed, &session,
                     [&] { readWhenClosed = static_cast<int>(read.size()); });
    QByteArray lines;
    QList<QByteArray> sent;
    for (int i = 0; i < 3 * Link::kLineEndsPerPiece; ++i) {
        sent.append("line" + QByteArray::number(i));
        lines += sent.last() + "\r";
    }
    far.write(lines);
    far.hangUp();
    ASSERT_TRUE(waitUntil([&] { return !failed.isEmpty(); }));
    pumpFor(20);
    EXPECT_EQ(read, sent);
    EXPECT_EQ(readWhenClosed, sent.size());
    EXPECT_EQ(closed.size(), 1);
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed[0][0].value<SessionFailure>().reason, SessionFailure::Reason::LinkLost);
}

// A whole read through the session alone: the login, the model and every response, in the
// order of the table, until the read is finished.
TEST_F(SessionTest, AWholeReadFinishesWithoutAWindow) {
    QSignalSpy progress(&session, &GatewaySession::readProgress);
    QSignalSpy finished(&session, &GatewaySession::readFinished);
    session.startLogin("admin", "pw");
    EXPECT_TRUE(far.readRest().startsWith("start-login admin pw\r"));
    far.write("Login ok\r");
    EXPECT_EQ(far.readRest(), "get-model\r");
    far.write("get-model\r");
    far.write("model ZV-200\r");
    far.write("!END-TAG!\r");
    for (qint32 code = RequestCode::Wan; code != RequestCode::None; code = requestRow(code)->next) {
        const RequestRow& row = *requestRow(code);
        // (The version's pager blanks may come first.)
        EXPECT_TRUE(far.readRest().contains(row.command.toByteArray())) << row.echo.data();
        far.write(row.echo.toByteArray() + "\r");
        far.write("!END-TAG!\r");
    }
    EXPECT_EQ(finished.size(), 1);
    EXPECT_TRUE(session.readComplete());
    ASSERT_EQ(progress.size(), GatewaySession::kReadSteps);
    EXPECT_EQ(progress.last()[0].toInt(), GatewaySession::kReadSteps);
    EXPECT_EQ(pages.L_model.caption(), QByteArray("ZV-200"));
}
