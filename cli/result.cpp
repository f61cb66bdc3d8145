/*
 * Turns a Result into its JSON object and passes unfinished results to one printer shared by the
 * whole process. Until followResultsWith sets that printer the stored function is empty, and
 * showSoFar does nothing.
 */
#include "cli/result.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

std::function<void(Result&)>& follower() {
    static std::function<void(Result&)> printer;
    return printer;
}

}  // namespace

void Result::showSoFar() {
    if (follower()) {
        follower()(*this);
    }
}

void followResultsWith(const std::function<void(Result&)>& printer) {
    follower() = printer;
}

QJsonObject toJson(const Result& r) {
    // The command's own fields go in first, so a field named like one of the common keys below is
    // overwritten by it. "error" is null on success.
    QJsonObject o = r.fields;
    o.insert(QStringLiteral("target"), r.target);
    o.insert(QStringLiteral("ok"), r.ok);
    o.insert(QStringLiteral("changed"), r.changed);
    o.insert(QStringLiteral("diff"), QString::fromUtf8(r.diff));
    o.insert(QStringLiteral("error"), r.ok ? QJsonValue()
                                           : QJsonObject{{QStringLiteral("code"), r.code},
                                                         {QStringLiteral("message"), r.message}});
    o.insert(QStringLiteral("seconds"), r.seconds);
    // What text mode says of the target on standard error.
    o.insert(QStringLiteral("notes"), QJsonArray::fromStringList(r.notes));
    return o;
}

QByteArray jsonLine(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}
