/*
 * Runs a gateway session as steps that each send a request and wait for its outcome. The session's
 * signals set m_readDone, m_saveDone or m_failure and wake the flow's fiber, and waitFor, shared
 * by open, save and status, watches these along with the time and byte limits. The first failure
 * stays in m_failure until takeFailure turns it into an exit code and a message, so open, save and
 * the restarts clear it before they begin. open comes first, as the other requests need its link;
 * restartWatching closes that link and awaitReturn opens a new one.
 */
#include "cli/gateway_driver.h"

#include <QElapsedTimer>
#include <QSet>

#include "cli/descriptor_limit.h"
#include "cli/exit_codes.h"
#include "cli/interruption.h"
#include "cli/session_log.h"
#include "i18n/language_texts.h"
#include "runtime/event_pump.h"

namespace {

// How long a gateway told to restart may take to go down; on a serial line, how long its
// answer to the command may take to begin, and the pause in it after which the line is
// probed.
constexpr int kRestartGoneMs = 10000;
constexpr int kAnswerMs = 1000;
constexpr int kAnswerPauseMs = 30;

}  // namespace

// What f.where and f.number mean depends on the reason: a device, a host or a model; seconds, a
// port or KiB. Trouble with the link gives NoConnection, a refused login or model gives Refused,
// and a lack of descriptors or a refused save gives Error.
Failure failureOf(const SessionFailure& f) {
    using Reason = SessionFailure::Reason;
    const QString where = QString::fromLocal8Bit(f.where);
    switch (f.reason) {
        case Reason::SerialMissing:
            return {exitcode::NoConnection, QStringLiteral("%1: no such serial device").arg(where)};
        case Reason::SerialDenied:
            return {exitcode::NoConnection,
                    QStringLiteral("%1: no permission to open the serial device").arg(where)};
        case Reason::SerialFailed:
            return {exitcode::NoConnection, QStringLiteral("%1: the serial device failed: %2")
                                                .arg(where, QString::fromLocal8Bit(f.systemError))};
        case Reason::NoGatewayOnSerial:
            return {exitcode::NoConnection,
                    QStringLiteral("no gateway answers on the serial line %1").arg(where)};
        case Reason::HostNotFound:
            return {exitcode::NoConnection,
                    QStringLiteral("host %1 not found: the gateway does not accept a connection")
                        .arg(where)};
        // This message has two lines. awaitReturn quotes just the first, so the general statement
        // stands there and the detail follows.
        case Reason::ResolverSilent:
            return {exitcode::NoConnection,
                    QStringLiteral("the gateway does not accept a connection\nno name server "
                                   "answered for %1 within %2 s")
                        .arg(where)
                        .arg(f.number)};
        case Reason::ConnectionRefused:
            return {exitcode::NoConnection,
                    QStringLiteral("%1 refused the connection on TCP port %2: the gateway does "
                                   "not accept a connection")
                        .arg(where)
                        .arg(f.number)};
        case Reason::HostSilent:
            return {exitcode::NoConnection,
                    QStringLiteral("%1 did not answer within %2 s: the gateway does not accept a "
                                   "connection")
                        .arg(where)
                        .arg(f.number)};
        case Reason::NoLink:
            return {exitcode::NoConnection,
                    QStringLiteral("the gateway does not accept a connection")};
        case Reason::OutOfDescriptors:
            // A limit of this machine, not a dead gateway: the words of the check at a
            // target's start.
            return {exitcode::Error,
                    QStringLiteral("%1: out of file descriptors (EMFILE): this process may hold "
                                   "%2 open files; lower --workers or raise the limit (ulimit -n)")
                        .arg(where)
                        .arg(descriptorLimit())};
        case Reason::BadLogin:
            return {exitcode::Refused, QStringLiteral("login refused: wrong login ID or password")};
        case Reason::RefusedModel:
            return {exitcode::Refused,
                    QStringLiteral("Access denied: model %1 is not configured with this tool")
                        .arg(where)};
        case Reason::LinkLost:
            return {exitcode::NoConnection,
                    QStringLiteral("the connection to the gateway was lost")};
        case Reason::SaveOutcomeUnknown:
            return {exitcode::NoConnection,
                    QStringLiteral("the connection was lost after the whole script was sent: "
                                   "whether the gateway saved it is unknown")};
        case Reason::GatewaySilent:
            return {exitcode::NoConnection, QStringLiteral("the gateway stopped answering")};
        case Reason::LineFlood:
            return {exitcode::NoConnection,
                    QStringLiteral("the gateway sent a line of more than %1 KiB of words (a "
                                   "flood); the link was closed")
                        .arg(f.number)};
        case Reason::SaveRefused:
            break;
    }
    // Reached by SaveRefused, which has to carry a refusal because it is dereferenced here. A new
    // reason needs a case of its own above, or it would end up on this line.
    return {exitcode::Error, saveRefusalMessage(*f.refusal)};
}

// The text picked by kind serves twice: as the key for looking up the English wording and as the
// wording itself when the lookup gives nothing. refusalText then makes the message from it and the
// refusal.
QString saveRefusalMessage(const SaveRefusal& refusal) {
    using Kind = SaveRefusal::Kind;
    const char* text = "";
    switch (refusal.kind) {
        case Kind::PppoeIncomplete:
            text = "the PPPoE ID and password are needed";
            break;
        case Kind::StaticIpIncomplete:
            text = "a fixed WAN address needs a valid address and netmask";
            break;
        case Kind::VoipIncomplete:
            text = "the VoIP settings are incomplete (server address or user name)";
            break;
        case Kind::MissingValue:
            text = "Value needed";
            break;
        case Kind::BadValue:
            text = "Value with blanks";
            break;
        case Kind::BadPort:
            text = "Port out of range";
            break;
        case Kind::BadAddress:
            text = "Address out of range";
            break;
    }
    // The window's own English texts where it has them.
    const QByteArray english = languageText(text, Language::English);
    return QString::fromLocal8Bit(
        refusalText(refusal, english.isEmpty() ? QByteArray(text) : english));
}

GatewayDriver::GatewayDriver(const Settings& settings) : m_settings(settings) {
    // What the flow waits for has happened: it goes on at once.
    const auto wake = [this] {
        // The session can send signals while no fiber is set; there is nothing to wake then.
        if (m_fiber) {
            m_fiber->wake();
        }
    };
    connect(&m_session, &GatewaySession::linkOpened, this, wake);
    connect(&m_session, &GatewaySession::linkClosed, this, wake);
    connect(&m_session, &GatewaySession::linkActivity, this, wake);
    connect(&m_session, &GatewaySession::readStopped, this, wake);
    connect(&m_session, &GatewaySession::saveFinished, this, wake);
    connect(&m_session, &GatewaySession::failed, this, wake);
    // The slots just record what happened; the step that waits finds the flag through its done
    // function.
    connect(&m_session, &GatewaySession::readFinished, this, [this] { m_readDone = true; });
    connect(&m_session, &GatewaySession::saveFinished, this, [this] { m_saveDone = true; });
    connect(&m_session, &GatewaySession::failed, this, [this](const SessionFailure& f) {
        // The window warns of a silent gateway and keeps waiting; here the idle time-out of
        // the command line decides.
        if (f.reason == SessionFailure::Reason::GatewaySilent) {
            return;
        }
        // Each failure that gets this far is logged, including those that come after the one that
        // is kept.
        if (m_settings.log) {
            m_settings.log->note("[failure] " + failureOf(f).message.toLocal8Bit());
        }
        // The first failure wins, since later ones may merely follow from it. When a refused login
        // is followed by a lost link, the run ends with Refused and not with NoConnection.
        if (!m_failure) {
            m_failure = f;
        }
    });
    if (m_settings.log) {
        // The tap holds the log's pointer and not this object, so the log has to live for as long
        // as the tap is set; the destructor removes it.
        SessionLog* log = m_settings.log;
        m_session.byteTap = [log](bool outgoing, const QByteArray& bytes) {
            log->bytes(outgoing, bytes);
        };
    }
}

GatewayDriver::~GatewayDriver() {
    // m_session is destroyed after this body has run, so bytes it might still handle then no
    // longer reach the log.
    m_session.byteTap = nullptr;
}

// Hands a failure over once: the stored one is cleared, and the next call returns false until
// another is reported. When it returns false, *failure is left as it was.
bool GatewayDriver::takeFailure(Failure* failure) {
    if (!m_failure) {
        return false;
    }
    *failure = failureOf(*m_failure);
    m_failure.reset();
    return true;
}

// Waits until done() holds, and returns false with *failure filled when something else ends the
// step. A mostBytes of 0 means no byte limit. settles, if given, returns the milliseconds after
// which done() may hold through time alone, or a negative number when time will not bring that
// about.
bool GatewayDriver::waitFor(const std::function<bool()>& done, const QString& what,
                            Failure* failure, const std::function<qint64()>& settles,
                            quint64 mostBytes) {
    QElapsedTimer idle;
    idle.start();
    QElapsedTimer step;
    step.start();
    // The session's byte count is not reset for a step, so the step's own bytes are the difference
    // from this value.
    const quint64 first = m_session.bytesReceived();
    quint64 seen = first;
    // Looked at while waiting and once more at the end, since a step may finish in a flood.
    const auto flooded = [&] {
        // Reaching the limit exactly is allowed: with a limit of 1048576 bytes, the next byte
        // makes it a flood.
        if (mostBytes == 0 || m_session.bytesReceived() - first <= mostBytes) {
            return false;
        }
        *failure = {exitcode::NoConnection,
                    QStringLiteral("the gateway sent more than %1 KiB while %2, more than any "
                                   "configuration takes (a flood)")
                        .arg(mostBytes / 1024)
                        .arg(what)};
        return true;
    };
    while (!done()) {
        // Looked at before the state of the link, because a failure the session reported says more
        // than "the link closed".
        if (takeFailure(failure)) {
            return false;
        }
        if (m_interruptible && interruption() != 0) {
            *failure = {exitcode::Error, QStringLiteral("interrupted while %1").arg(what)};
            return false;
        }
        // Holds for steps that may not be interrupted as well: they go on after a signal, but just
        // for the time stageTimeIsUp grants.
        if (stageTimeIsUp()) {
            *failure = {exitcode::NoConnection,
                        QStringLiteral("interrupted (%1) while %2, which did not end within %3 s")
                            .arg(QLatin1String(signalName(interruption())), what)
                            .arg(kFinishStageMs / 1000)};
            return false;
        }
        // done() was tried first, so a step that was completed before the link closed is not
        // failed here.
        if (!m_session.linkOpen()) {
            *failure = {exitcode::NoConnection,
                        QStringLiteral("the link closed while %1").arg(what)};
            return false;
        }
        // New bytes are looked for before the clock is judged, so data that came during a long
        // wait restarts the idle time instead of failing the step.
        if (m_session.bytesReceived() != seen) {
            seen = m_session.bytesReceived();
            idle.restart();
        } else if (idle.elapsed() > m_settings.idleMs) {
            *failure = {exitcode::NoConnection,
                        QStringLiteral("the gateway sent nothing for %1 s while %2")
                            .arg(m_settings.idleMs / 1000)
                            .arg(what)};
            return false;
        }
        if (flooded()) {
            return false;
        }
        // A gateway that floods or sends a byte now and then is never silent: the deadline
        // ends it.
        if (step.elapsed() >= m_settings.deadlineMs) {
            *failure = {exitcode::NoConnection,
                        QStringLiteral("no end within the deadline of %1 s while %2: the gateway "
                                       "kept sending without finishing (--deadline)")
                            .arg(m_settings.deadlineMs / 1000.0)
                            .arg(what)};
            return false;
        }
        // What the session reports wakes the wait; its own end is the idle limit or the
        // deadline, or sooner when time alone can make done hold.
        qint64 wait =
            qMin(m_settings.idleMs - idle.elapsed(), m_settings.deadlineMs - step.elapsed()) + 1;
        // The 1 ms added above carries the wait past the idle limit, which is tested with ">".
        // With a limit of 5000 ms and 4200 ms gone it waits 801 ms, and the next pass sees 5001.
        const qint64 settled = settles ? settles() : -1;
        if (settled >= 0) {
            wait = qMin(wait, settled);
        }
        // At least 1 ms: a negative wait would turn into a huge number in the unsigned cast, -3
        // into 4294967293.
        waitForEvents(static_cast<quint32>(qMax<qint64>(wait, 1)));
    }
    // A flood or a failure that came in the same round as the end still fails the step.
    return !flooded() && !takeFailure(failure);
}

// Connects, logs in and waits until the gateway's settings are read. When it fails after
// connecting, it does not close the link itself; awaitReturn calls close() after such a try.
bool GatewayDriver::open(const Endpoint& endpoint, Failure* failure) {
    m_failure.reset();
    m_session.resetForConnect();
    bool opened = false;
    if (endpoint.serial) {
        m_session.setSerialPort(endpoint.device);
        opened = m_session.connectSerial();
    } else {
        opened = m_session.connectTcp(endpoint.host, endpoint.port, [] { return false; });
    }
    if (!opened) {
        // The reason reported by the session is preferred; the general sentence serves when there
        // is none.
        if (!takeFailure(failure)) {
            *failure = {exitcode::NoConnection, QStringLiteral("the gateway does not answer")};
        }
        return false;
    }
    // An earlier open may have left this true, which would end the wait below before anything was
    // read.
    m_readDone = false;
    m_session.startLogin(m_settings.login, m_settings.password);
    return waitFor([this] { return m_readDone; }, QStringLiteral("reading the gateway"), failure,
                   {}, kStepBytes);
}

bool GatewayDriver::readComplete() const {
    return m_readDone && m_session.readComplete();
}

// Both the flag and any old failure are cleared first, or the wait would end at once on what an
// earlier step left. m_saving is true just while this runs, and is cleared on failure too.
bool GatewayDriver::save(Failure* failure) {
    m_saveDone = false;
    m_failure.reset();
    m_saving = true;
    const bool saved =
        m_session.save() &&
        waitFor([this] { return m_saveDone; }, QStringLiteral("saving"), failure, {}, kStepBytes);
    // When the session does not even start the save, waitFor is skipped and its reason is still in
    // m_failure, so it is fetched here.
    if (!saved && m_failure) {
        takeFailure(failure);
    }
    m_saving = false;
    return saved;
}

// The time runs from the later of two moments, the interruption and the start of the stage, hence
// the smaller of the two spans. With a signal 9 s ago and a stage begun 2 s ago, 2 s are compared
// with the limit, so a stage begun after the signal gets its full time. Without a running stage
// clock the signal alone counts.
bool GatewayDriver::stageTimeIsUp() const {
    if (interruption() == 0) {
        return false;
    }
    const qint64 since = msSinceInterruption();
    return (m_stageClock.isValid() ? qMin(since, m_stageClock.elapsed()) : since) > kFinishStageMs;
}

bool GatewayDriver::saveRefusedByGateway() const {
    return m_session.saveTagRefused();
}

bool GatewayDriver::scriptSent() const {
    return m_session.scriptSent();
}

QList<QByteArray> GatewayDriver::saveRemarks() const {
    return m_session.saveRemarks();
}

void GatewayDriver::close() {
    if (m_session.linkOpen()) {
        m_session.endConnection();
    }
    // Cleared after the link is ended, so that a failure reported during the closing is not taken
    // for one of the next step.
    m_failure.reset();
}

// Does not wait: true means that no failure was reported by the time the request returned, not
// that the gateway went down. restartWatching is the one that looks for that.
bool GatewayDriver::restart(Failure* failure) {
    m_failure.reset();
    m_session.restartGateway();
    return !takeFailure(failure);
}

// Tries the ways in turn, round after round, until one answers that was seen gone. On success the
// link is open and the gateway has been read, as by open(). The limit is checked after a full
// round, so the call can last longer than limitMs by the time that round takes.
bool GatewayDriver::awaitReturn(const QList<Endpoint>& ways, qint64 limitMs,
                                const QString& wentDownOn,
                                const std::function<void(qint64)>& waiting, Endpoint* answered,
                                Failure* failure) {
    constexpr quint32 kPollPauseMs = 500;
    QElapsedTimer clock;
    clock.start();
    // The clock is already running, so this first pause counts towards limitMs.
    if (m_restartWaitMs > 0) {
        waiting(0);
        handleEventsFor(static_cast<quint32>(m_restartWaitMs));
    }
    // Until the gateway has been seen gone on a way, an answer on that way may come from
    // before the restart: another way may have failed for another reason (a change that cut
    // the network). The way the restart was watched on has been seen gone when its link
    // closed or fell silent.
    QSet<QString> seenGoneOn;
    if (!wentDownOn.isEmpty()) {
        seenGoneOn.insert(wentDownOn);
    }
    QString last;
    for (;;) {
        for (const Endpoint& way : ways) {
            waiting(clock.elapsed());
            Failure why;
            if (open(way, &why)) {
                // An answer on a way not yet seen gone may come from a gateway that is still to go
                // down, so it is not accepted: the link is closed and the way is tried again in
                // the next round.
                if (seenGoneOn.contains(way.text())) {
                    *answered = way;
                    return true;
                }
            } else {
                // Any failed open marks the way as gone, whatever the cause, so its next answer is
                // accepted.
                seenGoneOn.insert(way.text());
                last = way.text() + ": " + why.message.section(QLatin1Char('\n'), 0, 0);
            }
            // Reached after a failed try and after an answer that was not accepted; the accepted
            // one has returned above with its link open.
            close();
            if (m_interruptible && interruption() != 0) {
                *failure = {exitcode::Error,
                            QStringLiteral("interrupted while waiting for the gateway")};
                return false;
            }
        }
        if (stageTimeIsUp()) {
            *failure = {exitcode::NoConnection,
                        QStringLiteral("interrupted (%1) while waiting for the gateway, which did "
                                       "not come back within %2 s")
                            .arg(QLatin1String(signalName(interruption())))
                            .arg(kFinishStageMs / 1000)};
            return false;
        }
        if (clock.elapsed() >= limitMs) {
            // Rounded up to whole seconds: 1500 ms is reported as 2 s, 60000 ms as 60 s.
            const qint64 seconds = (limitMs + 999) / 1000;
            *failure = {exitcode::NoConnection,
                        !seenGoneOn.isEmpty()
                            ? QStringLiteral("the gateway did not come back within %1 s "
                                             "(last: %2)")
                                  .arg(seconds)
                                  .arg(last)
                            : QStringLiteral("the gateway did not restart: it kept "
                                             "answering for %1 s")
                                  .arg(seconds)};
            return false;
        }
        // The pause comes between rounds, not between the ways of one round.
        handleEventsFor(kPollPauseMs);
    }
}

// Returns true once the request has gone out; whether the gateway was seen going down is told by
// *wentDown alone. The one failure is having no open link to send on.
bool GatewayDriver::restartWatching(bool* wentDown, Failure* failure) {
    m_failure.reset();
    *wentDown = false;
    if (!m_session.linkOpen()) {
        *failure = {exitcode::NoConnection, QStringLiteral("no link to send the restart on")};
        return false;
    }
    m_session.requestRestart();
    QElapsedTimer clock;
    clock.start();
    if (m_session.linkKind() == LinkKind::Tcp) {
        // A restarting gateway drops its connections.
        while (m_session.linkOpen() && clock.elapsed() < kRestartGoneMs && !stageTimeIsUp()) {
            waitForEvents(20);
        }
        *wentDown = !m_session.linkOpen();
    } else {
        // A serial line stays open: once the gateway has begun to answer the command and
        // paused, a gateway that is restarting answers no probe.
        const quint64 before = m_session.bytesReceived();
        // A gateway that sends nothing holds this up for kAnswerMs at most; the pause is then
        // waited for all the same.
        while (m_session.bytesReceived() == before && clock.elapsed() < kAnswerMs) {
            waitForEvents(10);
        }
        quint64 seen = m_session.bytesReceived();
        QElapsedTimer quiet;
        quiet.start();
        // Each new byte starts the pause again: bytes at 0, 20 and 40 ms put its end at 70 ms or
        // later. The clock that began with the request bounds this loop too.
        while (quiet.elapsed() < kAnswerPauseMs && clock.elapsed() < kRestartGoneMs) {
            waitForEvents(10);
            if (m_session.bytesReceived() != seen) {
                seen = m_session.bytesReceived();
                quiet.restart();
            }
        }
        // The first probe without an answer ends the loop. If the gateway answers them until the
        // time is up, *wentDown stays false.
        while (!*wentDown && clock.elapsed() < kRestartGoneMs && !stageTimeIsUp()) {
            *wentDown = !m_session.Comport_Connected();
        }
    }
    // The close the gateway made is no failure here: it is what was asked for.
    m_failure.reset();
    // Both kinds of link end closed, so the caller has to open again, as awaitReturn does.
    close();
    return true;
}

bool GatewayDriver::status(QList<QByteArray>* lines, Failure* failure) {
    Memo& memo = m_pages.M_State_Info;
    // Emptied before the request, so that the lines returned at the end belong to this status
    // alone.
    memo.clear();
    m_session.requestStatus();
    // The status has no end mark: it is complete when the follow-up request has gone out
    // and the gateway has been quiet for a second.
    constexpr qint64 kQuietMs = 1000;
    QElapsedTimer quiet;
    quiet.start();
    const quint64 start = m_session.bytesReceived();
    quint64 seen = start;
    // A status that never ends (a gateway repeating itself) is cut, and said to be.
    constexpr quint64 kLongestStatus = 1024 * 1024;
    bool cut = false;
    const bool ok = waitFor(
        [&] {
            // waitFor calls this on each pass, and it also keeps the quiet clock: any new byte
            // starts the second again.
            if (m_session.bytesReceived() != seen) {
                seen = m_session.bytesReceived();
                quiet.restart();
            }
            // Cut on more than 1 MiB or on a full memo. A status that just fills the memo counts
            // as cut too, as it cannot be told from a longer one.
            cut = seen - start > kLongestStatus || memo.lines().size() >= memo.maxLines();
            // Silence before the follow-up request has gone out does not end the status. Once it
            // is out, the function below gives waitFor the rest of the second: after 400 ms of
            // quiet it asks for 601 ms, just past kQuietMs.
            return cut || (!m_session.Status_Follow_Up && quiet.elapsed() > kQuietMs);
        },
        QStringLiteral("reading the status"), failure,
        [&] { return m_session.Status_Follow_Up ? -1 : kQuietMs + 1 - quiet.elapsed(); });
    // Switched off before the outcome is looked at, so that it is off after a failed wait as well.
    m_session.Status_Mode = false;
    if (!ok) {
        return false;
    }
    // A cut also ends the wait with true, so it has to be told from a finished status here. *lines
    // is left untouched then.
    if (cut) {
        *failure = {exitcode::Error,
                    QStringLiteral("the gateway's status did not end; cut after %1 lines")
                        .arg(memo.lines().size())};
        return false;
    }
    *lines = memo.lines();
    return true;
}
