/*
 * Checks Comport_Connected(), which sends a fixed series of bytes over a serial link and reports
 * whether a get-wan line came back. ProbeTest plays the gateway on the master side of a
 * pseudo-terminal: a notifier, run by the event loop while the probe waits, gathers the bytes and
 * answers. The last test does the same with a scripted FakeLink.
 */
#include <QSocketNotifier>

#include "tests/support/link_fixture.h"

namespace {

// 23 bytes in all: 11 up to the CR after exit, ten escapes, a CR and the question mark. They go
// out in sixteen sends, so a send can carry more than one byte.
const QByteArray kProbeBytes = QByteArray("\r\rend\rexit\r") + QByteArray(10, '\x1b') + "\r?";

// The far end of a pseudo-terminal as a gateway's command line: it answers "?" at once.
class ProbeTest : public WindowTest {
protected:
    void SetUp() override {
        session().useLink(std::make_unique<SerialLink>(pty.slavePath()));
        session().link()->open();
        // Removes the "Connected..." line of the opening, so the tests see only what the probe
        // itself displays.
        debug().Display.clear();
    }

    void answerQuestionMarkWith(const QByteArray& answer) {
        notifier = std::make_unique<QSocketNotifier>(pty.masterFd(), QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, [this, answer] {
            const QByteArray got = pty.readNow();
            received += got;
            if (got.contains('?')) {
                pty.write(answer);
            }
        });
    }

    int sendLines() {
        int n = 0;
        for (const QByteArray& line : debug().Display.lines()) {
            n += line.startsWith("Send_Message : ") ? 1 : 0;
        }
        return n;
    }

    PtyPair pty;
    // Watches the descriptor of `pty` and is declared after it, so it is destroyed first.
    std::unique_ptr<QSocketNotifier> notifier;
    QByteArray received;
};

}  // namespace

TEST_F(ProbeTest, AGatewayListingGetWanAnswersTheProbe) {
    answerQuestionMarkWith("?\r\nget-wan        Show WAN settings\r\nget-lan   Show LAN\r\n");
    EXPECT_TRUE(session().Comport_Connected());
    EXPECT_EQ(received, kProbeBytes);
    EXPECT_EQ(sendLines(), 16);
    EXPECT_EQ(session().Request_Code, RequestCode::Lan);
}

TEST_F(ProbeTest, ASilentPortFailsTheProbeAfterSixteenSends) {
    // A reply flag left over from before must not make a silent port pass.
    session().Probe_Reply = true;
    EXPECT_FALSE(session().Comport_Connected());
    EXPECT_EQ(sendLines(), 16);
    EXPECT_EQ(debug().Display.lines().size(), 16);
    EXPECT_EQ(pty.read(kProbeBytes.size()), kProbeBytes);
}

TEST_F(ProbeTest, AnAnswerWithoutGetWanFailsTheProbe) {
    // Near misses: wrong case, and a longer command name behind a blank.
    answerQuestionMarkWith("?\r\nhelp   this text\r\nGET-WAN x\r\n get-wan-status\r\n");
    EXPECT_FALSE(session().Comport_Connected());
}

TEST_F(ProbeTest, ASecondProbeOnTheOpenPortDoesNotReopenIt) {
    answerQuestionMarkWith("get-wan\r\n");
    session().link()->open();
    EXPECT_TRUE(session().Comport_Connected());
    session().link()->open();
    EXPECT_TRUE(session().Comport_Connected());
    // Two probes of sixteen sends each.
    EXPECT_EQ(sendLines(), 32);
    EXPECT_FALSE(debug().Display.lines().contains("Connected..."));
}

// The probe against scripted far ends: only a "get-wan" line answering the question mark,
// within the probe's waits, finds a gateway.
TEST_F(WindowTest, TheProbeFindsAGatewayOnlyByItsAnswerToTheQuestionMark) {
    const struct {
        const char* name;
        QByteArray request;
        QByteArray reply;
        bool found;
    } cases[] = {
        {"lists_get_wan", "?", "?\r\nget-wan   Show WAN settings\r\n", true},
        {"lists_other_commands", "?", "?\r\nhelp\r\nget-lan\r\n", false},
        {"answers_the_leave_commands_only", "exit\r", "get-wan\r\n", true},
        {"says_nothing", "never sent", "get-wan\r\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeLink& far = attachFakeLink(session(), LinkKind::Serial);
        far.answer(c.request, c.reply);
        EXPECT_EQ(session().Comport_Connected(), c.found);
        // The bytes sent are the same whether or not a gateway is found.
        EXPECT_EQ(far.readRest(), kProbeBytes);
    }
}
