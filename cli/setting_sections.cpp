#include "cli/setting_sections.h"

#include <QSet>
#include <algorithm>

namespace {

// The section of the settings whose names start so.
const std::pair<const char*, const char*> kPrefixes[] = {
    {"wan.", "wan"},
    {"pppoe.", "wan"},
    {"pc.", "pc"},
    {"voip.", "voip"},
    {"h323.", "voip"},
    {"sip.", "voip"},
    {"mgcp.", "voip"},
    {"phone.", "voice_ports"},
    {"service.", "services"},
    {"upgrade.", "auto_upgrade"},
};

}  // namespace

const QList<DriftSection>& driftSections() {
    static const QList<DriftSection> sections = {
        {"wan", "WAN"},           {"pc", "PC"},
        {"voip", "VoIP"},         {"voice_ports", "Voice ports and phone numbers"},
        {"services", "Services"}, {"auto_upgrade", "Auto upgrade"},
    };
    return sections;
}

QByteArray sectionOfSetting(const QByteArray& name) {
    if (name == kVoicePortOrder) {
        return "voice_ports";
    }
    for (const auto& [prefix, section] : kPrefixes) {
        if (name.startsWith(prefix)) {
            return section;
        }
    }
    return {};
}

QList<QByteArray> differingSettings(const QList<std::pair<QByteArray, QByteArray>>& from,
                                    const QList<std::pair<QByteArray, QByteArray>>& to) {
    QList<QByteArray> names;
    QSet<QByteArray> seen;
    for (const auto& setting : from) {
        const QByteArray& name = setting.first;
        seen.insert(name);
        auto other =
            std::find_if(to.begin(), to.end(), [&](const auto& s) { return s.first == name; });
        if (other == to.end() || other->second != setting.second) {
            names << name;
        }
    }
    for (const auto& [name, value] : to) {
        if (!seen.contains(name)) {
            names << name;
        }
    }
    return names;
}
