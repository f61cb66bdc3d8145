/*
 * Drives CommandInterpreter with the bytes a client would type and checks the bytes it sends back,
 * together with the configuration it leaves behind. The fixture owns one configuration, its
 * options and a session; the session's output gathers in a buffer that lines() cuts up, and its
 * save callback is counted. Tests that need other options set them first and then build an
 * interpreter of their own on the same configuration, so a save made through it is read back from
 * the fixture. A save takes a fixed order: login, write-system, the start tag, the script lines,
 * the end tag.
 */
#include <gtest/gtest.h>

#include "tests/gateway-sim/sim_scripts.h"
#include "tools/gateway-sim/command_interpreter.h"
#include "tools/gateway-sim/script_parser.h"

using namespace gwsim;

namespace {

class CommandInterpreterTest : public ::testing::Test {
protected:
    CommandInterpreterTest() : config(GatewayConfig::sample()), session(config, options) {
        session.output = [this](const QByteArray& bytes) { out += bytes; };
        session.saved = [this] { ++saves; };
    }

    // Cuts the gathered output at each LF and drops the CRs, so tests compare text without line
    // ends. Output that ends in a line end leaves one empty piece behind it, which is removed:
    // "a\r\nb\r\n" gives "a" and "b". Text without a line end after it, such as a pager prompt,
    // stays as the last entry.
    QList<QByteArray> lines() const {
        QList<QByteArray> result = out.split('\n');
        for (QByteArray& line : result) {
            line.replace('\r', "");
        }
        if (!result.isEmpty() && result.last().isEmpty()) {
            result.removeLast();
        }
        return result;
    }

    // Empties the output after logging in, so that the first entry of lines() is the echo of the
    // next command.
    void login() {
        session.receive("start-login admin admin\r");
        out.clear();
    }

    // Members are built in this order, and the session takes the configuration and the options in
    // its constructor, so both must stay declared ahead of it.
    GatewayConfig config;
    SessionOptions options;
    CommandInterpreter session;
    QByteArray out;
    int saves = 0;
};

}  // namespace

TEST_F(CommandInterpreterTest, EveryCommandIsEchoedFirst) {
    login();
    // The blanks in front are gone from the echo, and the LF after the CR adds no second, empty
    // command: exactly three lines come back.
    session.receive("  get-model\r\n");
    EXPECT_EQ(lines(), (QList<QByteArray>{"get-model", "model ZV-200", "!END-TAG!"}));
}

TEST_F(CommandInterpreterTest, TheHelpKeyIsAnsweredAtOnceWithGetWanListed) {
    // The question mark has no line end after it, yet the command list must come, and nobody has
    // logged in. The empty lines, the two stray words and the ten escape characters ahead of it
    // must not get in its way.
    session.receive(QByteArray("\r\rend\rexit\r") + QByteArray(10, '\x1b') + "\r?");
    bool listed = false;
    for (const QByteArray& line : lines()) {
        listed = listed || line.startsWith("get-wan ");
    }
    EXPECT_TRUE(listed);
    EXPECT_TRUE(lines().contains("end"));
    EXPECT_TRUE(lines().contains("exit"));
}

TEST_F(CommandInterpreterTest, ReadsAndSavesNeedAGoodLogin) {
    session.receive("get-wan\r");
    // Entry 0 is the echo and entry 1 the answer. value() gives an empty text when the entry is
    // absent, so a missing answer fails the comparison instead of indexing past the end.
    EXPECT_EQ(lines().value(1), QByteArray("% Please log in first (start-login ID PASSWORD)"));
    out.clear();
    session.receive("start-login admin wrong\r");
    // The echo shows eight stars for a password of five letters, so neither its text nor its
    // length appears, whether the login succeeds or not.
    EXPECT_EQ(lines(), (QList<QByteArray>{"start-login admin ********", "Login incorrect"}));
    out.clear();
    session.receive("start-login admin admin\r");
    EXPECT_EQ(lines(), (QList<QByteArray>{"start-login admin ********", "Login ok"}));
    EXPECT_TRUE(session.loggedIn());
    session.receive("end-zorv-setup\r");
    EXPECT_FALSE(session.loggedIn());
}

TEST_F(CommandInterpreterTest, LineEndsAreCrLfOrWhatTheOptionsSay) {
    for (const QByteArray& eol : {QByteArray("\r"), QByteArray("\n"), QByteArray("\r\n")}) {
        options.eol = eol;
        CommandInterpreter s(config, options);
        QByteArray got;
        s.output = [&](const QByteArray& bytes) { got += bytes; };
        // The command ends in a bare LF, while the expected line ends, that of the echo included,
        // are those of the option: they do not follow what was typed.
        s.receive("start-login admin admin\n");
        EXPECT_EQ(got, "start-login admin ********" + eol + "Login ok" + eol);
    }
}

TEST_F(CommandInterpreterTest, ASavedScriptChangesWhatTheNextReadReturns) {
    login();
    session.receive("\rwrite-system\r!START-TAG!\r");
    int starts = 0;
    for (const QByteArray& line : lines()) {
        starts += line.startsWith("!START-TAG!") ? 1 : 0;
    }
    // One is the echo of the typed tag, the other the answer to it.
    EXPECT_EQ(starts, 2);
    out.clear();
    for (const QByteArray& line : simscripts::workedExample()) {
        session.receive(line + "\r");
    }
    // Script lines are taken in silence: neither an echo nor an error may appear before the end
    // tag.
    EXPECT_TRUE(out.isEmpty());
    session.receive("!END-TAG!\r");
    // The echo and a bare confirmation: anything more would read as a complaint.
    EXPECT_EQ(lines(), (QList<QByteArray>{"!END-TAG!", "!END-TAG!"}));
    EXPECT_EQ(saves, 1);
    out.clear();
    session.receive("get-dns-server\r");
    EXPECT_EQ(lines(),
              (QList<QByteArray>{"get-dns-server", "dnshost nameserver 10.0.0.53", "!END-TAG!"}));
}

TEST_F(CommandInterpreterTest, AFaultyGatewayKeepsASavedScriptWithTheFirstServiceSwitchedOver) {
    options.corruptSave = true;
    CommandInterpreter faulty(config, options);
    QByteArray got;
    faulty.output = [&](const QByteArray& bytes) { got += bytes; };
    faulty.receive("start-login admin admin\rwrite-system\r!START-TAG!\r");
    for (const QByteArray& line : simscripts::workedExample()) {
        faulty.receive(line + "\r");
    }
    faulty.receive("!END-TAG!\r");
    // The answer is the same as for a good save, so the fault shows only when the configuration is
    // read back.
    EXPECT_TRUE(got.endsWith("!END-TAG!\r\n!END-TAG!\r\n"));
    // Parsed on top of the sample, which is what the gateway held before the save, this is the
    // configuration a faultless save would have left.
    const GatewayConfig sent =
        parseScript(simscripts::workedExample(), GatewayConfig::sample()).config;
    ASSERT_EQ(config.services.value(0).daemon, QByteArray("ftpd"));
    EXPECT_EQ(config.services[0].on, !sent.services[0].on);
    // Putting the one switch back must make the two equal, which proves that nothing else was
    // altered.
    GatewayConfig restored = config;
    restored.services[0].on = sent.services[0].on;
    EXPECT_TRUE(restored == sent);
}

TEST_F(CommandInterpreterTest, FaultsTiedToALineStrikeOnlyWhileTheConfigurationHasIt) {
    options.corruptSaveWhen = "h323-id bad-gw";
    options.unhealthyWhen = "h323-id bad-gw";
    CommandInterpreter faulty(config, options);
    QByteArray got;
    faulty.output = [&](const QByteArray& bytes) { got += bytes; };
    faulty.receive("start-login admin admin\r");
    auto save = [&](const QByteArray& h323Id) {
        faulty.receive("write-system\r!START-TAG!\r");
        // Each line is a copy because replace() edits it in place. Only the line with the H.323
        // name changes; the rest of the sample is sent as it is.
        for (QByteArray line : printScript(GatewayConfig::sample())) {
            faulty.receive(line.replace("h323-id zorv-gw", "h323-id " + h323Id) + "\r");
        }
        faulty.receive("!END-TAG!\r");
    };
    // Answers every pager prompt with a blank until the session no longer waits, first for the WAN
    // status and then for the gatekeeper's, and returns both outputs as one text.
    auto status = [&] {
        got.clear();
        faulty.receive("get-wan-status\r");
        while (faulty.paused()) {
            faulty.receive(" ");
        }
        faulty.receive("get-gatekeeper-status\r");
        while (faulty.paused()) {
            faulty.receive(" ");
        }
        return got;
    };
    // Every save sends the sample's services, so this is the switch to expect after a good save,
    // and its opposite after a corrupted one.
    const bool ftpOn = GatewayConfig::sample().services[0].on;
    save("good-gw");
    EXPECT_EQ(config.h323Id, QByteArray("good-gw"));
    EXPECT_EQ(config.services[0].on, ftpOn);
    EXPECT_TRUE(status().contains("Link             : up"));
    // The two blanks in front matter: without them "unregistered" would match as well.
    EXPECT_TRUE(status().contains("  registered"));
    save("bad-gw");
    EXPECT_EQ(config.h323Id, QByteArray("bad-gw"));
    EXPECT_EQ(config.services[0].on, !ftpOn);
    // The heading is part of the text looked for, so that the link reported down is the WAN one
    // and not that of another interface.
    EXPECT_TRUE(status().contains(
        "WAN interface ether0.0\r\n  ------------------\r\n  Link             : down"))
        << status().constData();
    EXPECT_TRUE(status().contains("  unregistered"));
}

TEST_F(CommandInterpreterTest, ABadScriptKeepsTheOldConfigurationAndNamesTheLine) {
    login();
    QList<QByteArray> script = simscripts::workedExample();
    script[20] = "frobnicate";
    session.receive("write-system\r!START-TAG!\r");
    out.clear();
    for (const QByteArray& line : script) {
        session.receive(line + "\r");
    }
    session.receive("!END-TAG!\r");
    EXPECT_EQ(saves, 0);
    EXPECT_TRUE(config == GatewayConfig::sample());
    const QList<QByteArray> got = lines();
    ASSERT_EQ(got.size(), 3);
    EXPECT_EQ(got[1], QByteArray("% Error in line 21: unknown command: frobnicate"));
    EXPECT_EQ(got[2], QByteArray("!END-TAG! failed, configuration unchanged"));
}

TEST_F(CommandInterpreterTest, AStartTagWithoutWriteSystemIsRefused) {
    login();
    session.receive("!START-TAG!\r");
    EXPECT_EQ(lines().value(1), QByteArray("% Use write-system first"));
    out.clear();
    // The refused tag must not have started a script, in which case this command would be
    // swallowed as one of its lines.
    session.receive("get-model\r");
    EXPECT_EQ(lines().value(1), QByteArray("model ZV-200"));
}

// The utility asks for the WAN status, and at its first received bytes sends the gatekeeper
// request and two blanks; both outputs must come complete, with no prompt left over.
TEST_F(CommandInterpreterTest, TheStatusRequestsOfTheUtilityGetBothOutputsWhole) {
    login();
    session.receive("get-wan-status\r");
    EXPECT_TRUE(session.paused());
    EXPECT_TRUE(out.endsWith("-- more --"));
    // Typed while the pager waits: the request must neither be lost nor count as the answer to the
    // prompt.
    session.receive("get-gatekeeper-status\r");
    session.receive(" ");
    session.receive(" ");
    EXPECT_FALSE(session.paused());
    EXPECT_FALSE(out.endsWith("-- more --"));
    // A single prompt for two blanks: the second blank arrives when nothing waits and must do no
    // harm.
    EXPECT_EQ(out.count("-- more --"), 1);
    EXPECT_TRUE(out.contains("-- more -- "));
    EXPECT_TRUE(out.contains("LAN interface ether1.0"));
    EXPECT_TRUE(lines().last().contains("Registered ports"));
    EXPECT_TRUE(lines().contains("get-gatekeeper-status"));
}

TEST_F(CommandInterpreterTest, WithoutAPagerNothingWaits) {
    // Zero lines to a page turns the pager off.
    options.pageLines = 0;
    CommandInterpreter s(config, options);
    QByteArray got;
    s.output = [&](const QByteArray& bytes) { got += bytes; };
    s.receive("start-login admin admin\rget-wan-status\r");
    EXPECT_FALSE(s.paused());
    EXPECT_FALSE(got.contains("-- more --"));
}

// A gateway whose WAN status never ends keeps answering pages, round after round; without a
// pager it stops after one round instead of never giving the session back.
TEST_F(CommandInterpreterTest, AnEndlessStatusKeepsAnsweringPages) {
    struct Case {
        const char* name;
        int pageLines;
        bool endless;
    };
    const Case cases[] = {
        {"a full page", 24, true},
        {"short pages", 5, true},
        {"no pager", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        options.endlessStatus = true;
        options.pageLines = c.pageLines;
        CommandInterpreter s(config, options);
        QByteArray got;
        s.output = [&](const QByteArray& bytes) { got += bytes; };
        s.receive("start-login admin admin\rget-wan-status\r");
        // Being paused is what keeps an endless status going; without a pager the session must be
        // free again after the command.
        ASSERT_EQ(s.paused(), c.endless);
        if (!c.endless) {
            EXPECT_EQ(got.count("WAN interface ether0.0"), 1);
            continue;
        }
        // The utility types its next request ahead; the endless output never reaches it.
        s.receive("get-gatekeeper-status\r");
        for (int answer = 0; answer < 40; ++answer) {
            got.clear();
            s.receive(" ");
            ASSERT_TRUE(s.paused()) << answer;
            EXPECT_TRUE(got.endsWith("-- more --")) << answer;
            // Each blank brings exactly one page, 24 or 5 line ends, and then the prompt again.
            EXPECT_EQ(got.count("\r\n"), c.pageLines) << answer;
            EXPECT_FALSE(got.contains("Gatekeeper status")) << answer;
        }
        // Ten more pages hold a whole round at least: the status starts over.
        got.clear();
        for (int answer = 0; answer < 10; ++answer) {
            s.receive(" ");
        }
        // Ten answers give 50 lines with the short pages and 240 with the full ones, so the
        // heading may come more than once.
        EXPECT_GE(got.count("WAN interface ether0.0"), 1);
    }
}
