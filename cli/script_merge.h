#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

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

// `apply --merge FILE`: the file laid over the settings just read, read back into them.
// False with the file's lines that no setting takes, by their line numbers.
bool mergeFileIntoSettings(SettingsPages& pages, const QString& path, QString* error);
