/*
 * Creates a new identity, writes it to a file that must not exist yet, and prints the recipient
 * derived from its public key. The recipient is reported only after the write succeeded, so nobody
 * seals to an identity that was not kept.
 */
#include <QFileInfo>

#include "cli/commands/commands.h"
#include "cli/exit_codes.h"
#include "configuration/sealed_secrets.h"
#include "runtime/output_file.h"

Result runKeygen(const Options& o) {
    Result r;
    // The link test is needed besides exists(), which follows links and answers false for one
    // whose target is gone.
    r.target = o.file;
    // An identity replaced is every backup sealed to it lost.
    if (QFileInfo::exists(o.file) || QFileInfo(o.file).isSymLink()) {
        r.fail(exitcode::Error,
               QStringLiteral("%1 exists; keygen never replaces a file (an identity replaced "
                              "would no longer open what was sealed to it)")
                   .arg(o.file));
        return r;
    }
    const Identity identity = Identity::generate();
    QString error;
    if (!writeOutputFile(o.file, identityFileText(identity), &error)) {
        r.fail(exitcode::Error, error);
        return r;
    }
    const QByteArray recipient = recipientText(identity.publicKey());
    r.changed = true;
    r.fields.insert(QStringLiteral("identity"), o.file);
    r.fields.insert(QStringLiteral("recipient"), QString::fromLatin1(recipient));
    r.text = recipient + "\n";
    r.notes << QStringLiteral(
                   "wrote the identity %1 (mode 0600); its recipient (above) goes into the "
                   ".zorv-recipients file of each backup folder that seals to it")
                   .arg(o.file);
    return r;
}
