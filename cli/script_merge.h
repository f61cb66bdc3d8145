#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

class SealingKeys;
class SettingsPages;

// A script laid over another, with where each of its lines came from.
struct MergedScript {
    QByteArray text;
    QList<int> origins;  // per line: the file's line number, 0 for a line of the base
};

// Lays the lines of a file (each with its line number) over a whole script, so that only
// what the file names changes: a line of its own (service, service-port, dnshost, route,
// auto-upgrade) replaces the base's line of the same kind; a block (gateway, sip-ua,
// voice-port, dial-peer, ...) changes the base's block of the same header line by line,
// each of its lines replacing the base's lines of the same kind (h323-id, gkip, ...); an
// interface block replaces the base's whole, since its lines together say how the
// interface works. Blocks and lines the base lacks are added beside their kind. Pure.
MergedScript mergeScripts(const QList<QByteArray>& base,
                          const QList<std::pair<int, QByteArray>>& file);

// The merge file that takes a gateway's whole script to the intended one, as `drift
// --fix-dir` writes it: each line of its own that differs, each block's lines of the kinds
// that differ (a whole interface, which a merge replaces whole), blocks the gateway lacks.
// Secrets never stand in it: a secret line the gateway already has reads <secret> (the
// gateway's own is kept), one that is to change <secret, changed>.
struct MergeFix {
    QList<QByteArray> lines;
    bool touchesSecret = false;  // a secret is to change: the lines cannot say to what
    bool complete = false;       // apply --merge of the lines gives the intended script
};
MergeFix mergeFix(const QList<QByteArray>& gateway, const QList<QByteArray>& intended);

// `apply --merge FILE`: the file laid over the settings just read, read back into them.
// False with the file's lines that no setting takes, by their line numbers.
// Sealed values are opened with the identity; one that does not open is refused.
bool mergeFileIntoSettings(SettingsPages& pages, const QString& path, const SealingKeys& keys,
                           QString* error);
