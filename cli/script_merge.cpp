/*
 * Merges a partial script over a full one, and works out the partial script that leads from one
 * full script to another. Both directions cut scripts into blocks with blocksOf and compare them
 * by key, so mergeFix must follow the same replacement rules as mergeScripts; fixReaches tests
 * that by applying the fix. Each line carries its origin through the merge, which lets
 * mergeFileIntoSettings report a refused line by its place in the user's file.
 */
#include "cli/script_merge.h"

#include <QMap>
#include <QSet>
#include <QStringList>

#include "configuration/script_file.h"
#include "configuration/sealed_script.h"
#include "gateway/script_reader.h"
#include "gateway/script_writer.h"
#include "gateway/secret_mask.h"
#include "settings/settings_pages.h"

namespace {

const QByteArray kVoipMarker = "! VoIP configuration.";

// The origin is the line's number in the merge file, counted from 1; 0 marks a line of the base or
// one the merge adds itself.
struct Line {
    QByteArray text;
    int origin;
};

// A single block is one line and has no body. For the others the key is the whole header, with its
// spaces evened out. The voip flag decides in which half of the output the block is written.
struct Block {
    QByteArray key;  // empty: a line the merge cannot place, left to the reader
    bool single = false;
    bool voip = false;
    Line header;
    QList<Line> body;
};

// Runs of blanks count as one, so spacing does not affect keys. The list has at least one element
// even for an empty text, which is why callers may read w[0].
QList<QByteArray> wordsOf(const QByteArray& text) {
    return text.simplified().split(' ');
}

bool isHeader(const QList<QByteArray>& w) {
    static const QSet<QByteArray> kHeaders = {"interface", "voice",           "voice-port",
                                              "dial-peer", "gateway",         "sip-ua",
                                              "mgcp",      "translation-rule"};
    return kHeaders.contains(w[0]);
}

// What a line of its own sets; empty when it is no such line.
QByteArray singleKey(const QList<QByteArray>& w) {
    // A leading "no" is skipped, so that "no service x" and "service x" have the same key and one
    // replaces the other.
    const int at = w[0] == "no" ? 1 : 0;
    const QByteArray first = w.value(at);
    if (first == "service" || first == "service-port" || first == "auto-upgrade") {
        return first + ' ' + w.value(at + 1);
    }
    if (first == "dnshost" || first == "route") {
        return first;
    }
    // The whole line is the key here: lines with different values stand side by side instead of
    // replacing one another.
    if (first == "dhcp-list" || first == "ip-share" || first == "auto-script") {
        return w.join(' ');
    }
    return {};
}

// What a line of a block sets: "h323-id", "gkip", "security password", "ip address"...
QByteArray childKey(const QList<QByteArray>& w) {
    if (w[0].startsWith('!')) {
        return "!";
    }
    static const QSet<QByteArray> kTwoWords = {"ip",      "security", "caller-id", "session",
                                               "busyout", "ppp",      "rule",      "display"};
    // A lone "no" has nothing after it to look at and is its own key.
    const int at = w[0] == "no" && w.size() > 1 ? 1 : 0;
    QByteArray key = w[at];
    if (kTwoWords.contains(key)) {
        key += ' ' + w.value(at + 1);
    }
    // This family needs a third word: "ppp ipcp x 1" has the key "ppp ipcp x", so its different
    // settings do not replace one another.
    if (key == "ppp ipcp") {
        key += ' ' + w.value(at + 2);
    }
    return key;
}

QByteArray kindOf(const QByteArray& key) {
    return key.left(key.indexOf(' '));
}

// Two states run along: open is the index of the block that takes body lines, or -1, and voip
// tells whether the marker has been passed. Blank lines are dropped and do not close a block.
QList<Block> blocksOf(const QList<Line>& lines) {
    QList<Block> blocks;
    bool voip = false;
    qsizetype open = -1;
    for (const Line& line : lines) {
        const QByteArray trimmed = line.text.trimmed();
        if (trimmed.isEmpty()) {
            continue;
        }
        if (trimmed == kVoipMarker) {
            voip = true;
            open = -1;
            continue;
        }
        if (trimmed == "!") {
            open = -1;
            continue;
        }
        const QList<QByteArray> w = wordsOf(trimmed);
        // Taken from the raw line, as the trimmed one has lost its indent. A header word that is
        // indented is a body line, not the start of a block.
        const bool indented = line.text[0] == ' ' || line.text[0] == '\t';
        if (!indented && isHeader(w)) {
            // The header decides the half, not the marker, so a merge file may leave the marker
            // out.
            blocks.append({w.join(' '), false, w[0] != "interface", line, {}});
            open = blocks.size() - 1;
            continue;
        }
        if (!indented) {
            const QByteArray key = singleKey(w);
            if (!key.isEmpty()) {
                blocks.append({key, true, false, line, {}});
                open = -1;
                continue;
            }
        }
        // An open block also takes lines that are not indented, and comments. With no block open a
        // comment is dropped, and another line becomes a block without a key, in the half where it
        // stood.
        if (open >= 0) {
            blocks[open].body.append(line);
        } else if (!trimmed.startsWith('!')) {
            blocks.append({QByteArray(), true, voip, line, {}});
        }
    }
    return blocks;
}

// The block's lines of the file replace the base's lines of the same kind, in place.
void mergeBody(QList<Line>& base, const QList<Line>& file) {
    QList<QByteArray> done;
    // Kinds are replaced as a whole, once each: the first line of a kind brings in the file's
    // other lines of that kind, and later ones are skipped. Base lines of kinds the file does not
    // mention stay.
    for (const Line& line : file) {
        const QByteArray key = childKey(wordsOf(line.text));
        if (done.contains(key)) {
            continue;
        }
        done << key;
        QList<Line> replacing;
        for (const Line& l : file) {
            if (childKey(wordsOf(l.text)) == key) {
                replacing << l;
            }
        }
        qsizetype at = -1;
        // Going backwards keeps the indexes still to be visited valid and leaves at on the first
        // place of the kind. With base a, b, a and file a1, a2, the removals at 2 and 0 leave b
        // with at = 0, and the insertions give a1, a2, b.
        for (qsizetype i = base.size() - 1; i >= 0; --i) {
            if (childKey(wordsOf(base[i].text)) == key) {
                base.removeAt(i);
                at = i;
            }
        }
        for (const Line& l : replacing) {
            base.insert(at < 0 ? base.size() : at++, l);
        }
    }
}

}  // namespace

MergedScript mergeScripts(const QList<QByteArray>& base,
                          const QList<std::pair<int, QByteArray>>& file) {
    QList<Line> baseLines;
    for (const QByteArray& text : base) {
        baseLines.append({text, 0});
    }
    QList<Line> fileLines;
    for (const auto& [number, text] : file) {
        // Files with CRLF line ends leave a "\r" on each line once split at "\n"; it must not
        // become part of a value.
        fileLines.append({text.endsWith('\r') ? text.chopped(1) : text, number});
    }
    QList<Block> merged = blocksOf(baseLines);
    // The merged list grows as the file is worked through, so a block the file holds twice is
    // merged the second time into what the first time left.
    for (const Block& f : blocksOf(fileLines)) {
        qsizetype at = -1;
        qsizetype lastOfKind = -1;
        // A line without a key skips the search and is appended at the end, for the reader to
        // judge.
        for (qsizetype i = 0; i < merged.size() && !f.key.isEmpty(); ++i) {
            if (merged[i].single == f.single && merged[i].key == f.key) {
                at = i;
            }
            if (merged[i].single == f.single && kindOf(merged[i].key) == kindOf(f.key)) {
                lastOfKind = i;
            }
        }
        if (at < 0) {
            // A new block goes behind the last of its kind: a third dial-peer follows the second
            // one, not whatever comes after them.
            merged.insert(lastOfKind < 0 ? merged.size() : lastOfKind + 1, f);
            continue;
        }
        Block& b = merged[at];
        // An interface is replaced whole, so lines the file leaves out of it are gone. Other
        // blocks keep what the file does not mention. mergeFix relies on this difference.
        if (f.single || b.key.startsWith("interface ")) {
            b.header = f.header;
            b.body = f.body;
            continue;
        }
        mergeBody(b.body, f.body);
    }

    MergedScript out;
    auto add = [&out](const Line& line) {
        out.text += line.text + '\n';
        out.origins.append(line.origin);
    };
    // The blocks are written in two passes, with the marker between them, and keep their order
    // within each. The closing "!" follows single lines too.
    for (const bool voip : {false, true}) {
        if (voip) {
            add({kVoipMarker, 0});
        }
        for (const Block& b : merged) {
            if (b.voip != voip) {
                continue;
            }
            add(b.header);
            for (const Line& line : b.body) {
                add(line);
            }
            add({"!", 0});
        }
    }
    return out;
}

namespace {

// Whether applying the fix over the gateway's script gives the intended one, through the
// settings as apply --merge goes.
bool fixReaches(const QList<QByteArray>& gateway, const QList<QByteArray>& fix,
                const QList<QByteArray>& intended) {
    SettingsPages m;
    // The gateway's script must itself be read without a refused line; otherwise nothing can be
    // said about the result.
    if (!readConfigurationScript(m, joinScriptLines(gateway)).isEmpty()) {
        return false;
    }
    QList<std::pair<int, QByteArray>> numbered;
    for (const QByteArray& line : fix) {
        // Numbers start at 1 because 0 stands for the base.
        numbered.append({static_cast<int>(numbered.size()) + 1, line});
    }
    const MergedScript merged = mergeScripts(configurationScript(m), numbered);
    // The comparison is exact, line by line and in order, so intended must be in the form
    // configurationScript writes.
    return readConfigurationScript(m, merged.text).isEmpty() && configurationScript(m) == intended;
}

QList<QByteArray> linesOfKind(const QList<Line>& body, const QByteArray& key) {
    QList<QByteArray> lines;
    for (const Line& line : body) {
        if (childKey(wordsOf(line.text)) == key) {
            lines << line.text;
        }
    }
    return lines;
}

}  // namespace

MergeFix mergeFix(const QList<QByteArray>& gateway, const QList<QByteArray>& intended) {
    auto linesOf = [](const QList<QByteArray>& texts) {
        QList<Line> lines;
        for (const QByteArray& text : texts) {
            lines.append({text, 0});
        }
        return lines;
    };
    const QList<Block> from = blocksOf(linesOf(gateway));
    const QSet<QByteArray> gatewayLines(gateway.begin(), gateway.end());
    MergeFix fix;
    // A secret that stands on the gateway in exactly the same line is unchanged and is written as
    // a mask. One that differs gets the other mask, and touchesSecret records that the fix lacks
    // its value.
    auto add = [&](const QByteArray& line) {
        if (findSecretValue(line).kind == SecretKind::None) {
            fix.lines << line;
        } else if (gatewayLines.contains(line)) {
            fix.lines << maskSecretLine(line);
        } else {
            fix.touchesSecret = true;
            fix.lines << maskSecretLine(line).replace(kSecretMask, kChangedSecretMask);
        }
    };
    for (const Block& to : blocksOf(linesOf(intended))) {
        if (to.key.isEmpty()) {
            continue;
        }
        const Block* was = nullptr;
        for (const Block& b : from) {
            if (b.single == to.single && b.key == to.key) {
                was = &b;
            }
        }
        if (to.single) {
            if (!was || was->header.text != to.header.text) {
                add(to.header.text);
            }
            continue;
        }
        QList<QByteArray> body;
        bool differs = false;
        // As the merge replaces an interface whole, the fix must carry its full body even if one
        // line differs. A block the gateway lacks is written in full as well.
        if (!was || to.key.startsWith("interface ")) {
            for (const Line& line : to.body) {
                body << line.text;
            }
            QList<QByteArray> before;
            for (const Line& line : was ? was->body : QList<Line>()) {
                before << line.text;
            }
            differs = !was || body != before || was->header.text != to.header.text;
        } else {
            QList<QByteArray> kinds;
            // The gateway's kinds are looked at too: one that only the gateway has makes the block
            // differ but adds no line, since a merge cannot take it out of such a block.
            for (const QList<Line>* side : {&to.body, &was->body}) {
                for (const Line& line : *side) {
                    const QByteArray key = childKey(wordsOf(line.text));
                    if (!kinds.contains(key)) {
                        kinds << key;
                    }
                }
            }
            for (const QByteArray& key : kinds) {
                const QList<QByteArray> wanted = linesOfKind(to.body, key);
                if (wanted != linesOfKind(was->body, key)) {
                    body << wanted;
                    differs = true;
                }
            }
        }
        if (!differs) {
            continue;
        }
        add(to.header.text);
        for (const QByteArray& line : body) {
            add(line);
        }
        fix.lines << "!";
    }
    // Blocks that only the gateway has were not visited above; the trial run finds them, because
    // the whole scripts are compared. With a changed secret the trial is skipped, as the fix holds
    // a mask in place of the value.
    fix.complete = !fix.touchesSecret && fixReaches(gateway, fix.lines, intended);
    return fix;
}

bool mergeFileIntoSettings(SettingsPages& pages, const QString& path, const SealingKeys& keys,
                           QString* error) {
    ScriptFile file;
    if (!readScriptFile(path, &file, error)) {
        return false;
    }
    const OpenedScript opened = openSealedScript(file.script, keys);
    QMap<int, SealedReading> sealed;
    QList<std::pair<int, QByteArray>> lines;
    const QList<QByteArray> texts = opened.script.split('\n');
    // Opening the script may have changed its text, so refusals use the line numbers of the file
    // as kept by readScriptFile, and the plain count where there is none.
    for (qsizetype i = 0; i < texts.size(); ++i) {
        lines.append({file.numbers.value(i, static_cast<int>(i) + 1), texts[i]});
    }
    // A sealed line's number counts from 1 in the opened script; the map is keyed by the number in
    // the file, which is what the refusals below look up.
    for (const SealedLine& s : opened.sealed) {
        sealed.insert(lines.value(s.number - 1).first, s.reading);
    }
    const MergedScript merged = mergeScripts(configurationScript(pages), lines);
    QStringList refused;
    // The merged script is read into the same pages it was built from, before the refusals are
    // known. After a false return the caller must not take pages for unchanged.
    for (const UnplacedLine& u : readConfigurationScript(pages, merged.text)) {
        const int number = merged.origins.value(u.number - 1);
        // Lines with origin 0 do not come from the file and are not reported against it. The
        // refused text is masked before it goes into the message, so that a password in it is not
        // shown.
        if (number > 0) {
            refused << QStringLiteral("%1:%2: %3: %4")
                           .arg(path)
                           .arg(number)
                           .arg(u.sealed ? sealedReadingText(
                                               sealed.value(number, SealedReading::Damaged))
                                : u.maskWithoutValue
                                    ? QStringLiteral("<secret> is a mask, not a password, and "
                                                     "there is none to keep")
                                    : QStringLiteral("no setting takes"))
                           .arg(QString::fromLocal8Bit(maskSecretLine(u.text)));
        }
    }
    *error = refused.join(QLatin1Char('\n'));
    // One refused line is enough for false, but the error lists every one from the file, a line
    // for each; on success it is set to empty.
    return refused.isEmpty();
}
