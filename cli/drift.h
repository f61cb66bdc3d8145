#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

#include "cli/options.h"
#include "cli/result.h"
#include "cli/targets.h"

class GatewayDriver;

// The parts of a configuration a drift report judges one by one, as the window's pages
// group them.
struct DriftSection {
    const char* key;    // the JSON name
    const char* title;  // what people read
};
const QList<DriftSection>& driftSections();

// The key of the section a setting name (as `set` takes it) belongs to.
QByteArray sectionOfSetting(const QByteArray& name);

// The names whose values differ between two lists of settings, or that only one holds, in
// the order of the first list and then the second's extra ones.
QList<QByteArray> differingSettings(const QList<std::pair<QByteArray, QByteArray>>& from,
                                    const QList<std::pair<QByteArray, QByteArray>>& to);

// Where a target's intended configuration is: FILE, or DIR/<target name>.cfg.
QString intendedFileOf(const Options& options, const Target& target);

// Compares the gateway the driver has read with its intended file: the verdict of the whole
// and of each section, the settings that differ and the patch from the gateway to the file.
void runDrift(const Options& options, const Target& target, GatewayDriver& driver, Result& result);
