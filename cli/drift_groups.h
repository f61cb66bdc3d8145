#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "cli/result.h"

// Drifted gateways whose fixes are the same, so that one merge file fixes them all.
struct DriftGroup {
    QStringList gateways;   // in the order of the results
    QStringList settings;   // the settings that drifted
    QList<QByteArray> fix;  // the merge file's lines, no secret in them
    bool touchesSecret = false;
    bool complete = false;  // apply --merge of the fix gives the intended file
    QString file;           // where the fix was written; empty when it was not
    // Whether a fix file can be written for the group.
    bool writable() const { return complete && !touchesSecret; }
    // Why none is written, for one that is not writable.
    QString notWrittenReason() const;
};

// The drifted gateways of a run (each result of drift carries its fix) grouped by identical
// fixes: the largest group first, then by the first gateway's name. Pure.
QList<DriftGroup> groupDrifts(const QList<Result>& results);

// The fields of one drift result that groupDrifts reads, from the gateway's fix.
void setDriftFix(Result& result, const QList<QByteArray>& lines, bool touchesSecret, bool complete);

// What a group is called in the output: "3 gateways share this drift", "1 gateway has this
// drift".
QString groupTitle(const DriftGroup& group);

// Writes DIR/fix-N.cfg for each writable group (N its place in the list), each starting with
// comment lines naming its gateways and how to apply it, and removes fix-N.cfg files an
// earlier run left that this one does not write. Sets each written group's file.
bool writeFixFiles(const QString& dir, QList<DriftGroup>& groups, QString* error);

// The groups as text (for standard output) and as JSON.
QByteArray groupsText(const QList<DriftGroup>& groups);
QJsonArray groupsJson(const QList<DriftGroup>& groups);
