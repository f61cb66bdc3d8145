#include "cli/result.h"

#include <QJsonArray>
#include <QJsonDocument>

QJsonObject toJson(const Result& r, bool internal) {
    QJsonObject o = r.fields;
    o.insert(QStringLiteral("target"), r.target);
    o.insert(QStringLiteral("ok"), r.ok);
    o.insert(QStringLiteral("changed"), r.changed);
    o.insert(QStringLiteral("diff"), QString::fromUtf8(r.diff));
    o.insert(QStringLiteral("error"), r.ok ? QJsonValue()
                                           : QJsonObject{{QStringLiteral("code"), r.code},
                                                         {QStringLiteral("message"), r.message}});
    o.insert(QStringLiteral("seconds"), r.seconds);
    if (internal) {
        o.insert(QStringLiteral("text"), QString::fromUtf8(r.text));
        o.insert(QStringLiteral("notes"), QJsonArray::fromStringList(r.notes));
    }
    return o;
}

Result fromJson(const QJsonObject& o) {
    Result r;
    r.fields = o;
    r.target = o.value(QStringLiteral("target")).toString();
    r.ok = o.value(QStringLiteral("ok")).toBool();
    r.changed = o.value(QStringLiteral("changed")).toBool();
    r.diff = o.value(QStringLiteral("diff")).toString().toUtf8();
    const QJsonObject error = o.value(QStringLiteral("error")).toObject();
    r.code = error.value(QStringLiteral("code")).toInt();
    r.message = error.value(QStringLiteral("message")).toString();
    r.seconds = o.value(QStringLiteral("seconds")).toDouble();
    r.text = o.value(QStringLiteral("text")).toString().toUtf8();
    for (const QJsonValue& note : o.value(QStringLiteral("notes")).toArray()) {
        r.notes << note.toString();
    }
    for (const char* key :
         {"target", "ok", "changed", "diff", "error", "seconds", "text", "notes"}) {
        r.fields.remove(QLatin1String(key));
    }
    return r;
}

QByteArray jsonLine(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}
