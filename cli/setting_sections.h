#pragma once

#include <QByteArray>
#include <QList>
#include <utility>

// The parts of a configuration a drift report judges one by one, as the window's pages
// group them.
struct DriftSection {
    const char* key;    // the JSON name
    const char* title;  // what people read
};
const QList<DriftSection>& driftSections();

// The key of the section a setting name (as `set` takes it) belongs to.
QByteArray sectionOfSetting(const QByteArray& name);

// The title people read for a section's key; empty for none.
QByteArray sectionTitle(const QByteArray& key);

// The key of the section each line of a configuration script belongs to, by the block it
// stands in (interface ether0.0 is the WAN, ether1.0 the PC's side, a voice-port block the
// voice ports, ...); a line outside every known block takes the section before it.
QList<QByteArray> scriptLineSections(const QList<QByteArray>& script);

// What stands for a change in the order of the voice ports' rows, which no setting names.
inline const QByteArray kVoicePortOrder = "voice port order";

// The names whose values differ between two lists of settings, or that only one holds, in
// the order of the first list and then the second's extra ones.
QList<QByteArray> differingSettings(const QList<std::pair<QByteArray, QByteArray>>& from,
                                    const QList<std::pair<QByteArray, QByteArray>>& to);
