/*
 * Sorts both setting names and script lines into the same few section keys, so that differences
 * found either way can be reported under one heading. Setting names are matched by prefix; script
 * lines are read in order, carrying the current section along until a line opens another.
 * sectionTitle turns a key into its title through driftSections, so a key used in the prefix table
 * or in sectionOpenedBy needs an entry there too. differingSettings stands apart and compares two
 * lists of settings by name.
 */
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

// The section a script line opens by its first words; null for a line that stays in the
// section of the block it is in.
const char* sectionOpenedBy(const QList<QByteArray>& words) {
    // value() gives an empty word where the line has none, so short and blank lines match nothing.
    const QByteArray first = words.value(0);
    const QByteArray second = words.value(1);
    if (first == "interface") {
        // Any interface other than ether1.0 counts as the WAN.
        return second == "ether1.0" ? "pc" : "wan";
    }
    if (first == "dhcp-list" || first == "ip-share") {
        return "pc";
    }
    if (first == "dnshost" || first == "route" || first == "qos-control") {
        return "wan";
    }
    if (first == "service-port" || first == "service" || (first == "no" && second == "service")) {
        return "services";
    }
    if (first == "auto-upgrade" || first == "auto-script") {
        return "auto_upgrade";
    }
    // This has to stand before the plain dial-peer test below: "dial-peer voice 1 pots" has pots
    // as its fourth word and goes to the voice ports, while "dial-peer voice 2 voip" falls through
    // to voip.
    if (first == "voice-port" || (first == "dial-peer" && words.value(3) == "pots")) {
        return "voice_ports";
    }
    if (first == "voice" || first == "dial-peer" || first == "gateway" || first == "sip-ua" ||
        first == "mgcp" || first == "translation-rule") {
        return "voip";
    }
    // The script's own headings: "! VoIP configuration.", "! Voice port configuration.", ...
    if (first == "!" && words.size() > 1) {
        const QByteArray heading = words.mid(1).join(' ').toLower();
        if (heading.startsWith("voice port") || heading.startsWith("pots peer")) {
            return "voice_ports";
        }
        if (heading.startsWith("voip") || heading.startsWith("voice service") ||
            heading.startsWith("gateway") || heading.startsWith("sip ua") ||
            heading.startsWith("mgcp")) {
            return "voip";
        }
    }
    return nullptr;
}

}  // namespace

QByteArray sectionTitle(const QByteArray& key) {
    for (const DriftSection& s : driftSections()) {
        if (key == s.key) {
            return s.title;
        }
    }
    return {};
}

QList<QByteArray> scriptLineSections(const QList<QByteArray>& script) {
    QList<QByteArray> sections;
    sections.reserve(script.size());
    // Lines ahead of the first known opener count as WAN.
    QByteArray current = "wan";
    for (const QByteArray& line : script) {
        // Splitting a blank line still yields one empty word; without it the list is empty and the
        // line keeps the current section.
        QList<QByteArray> words = line.simplified().split(' ');
        words.removeAll(QByteArray());
        // The switch comes before the line is recorded, so an opening line belongs to the section
        // it opens.
        if (const char* opened = sectionOpenedBy(words)) {
            current = opened;
        }
        sections << current;
    }
    return sections;
}

const QList<DriftSection>& driftSections() {
    static const QList<DriftSection> sections = {
        {"wan", "WAN"},           {"pc", "PC"},
        {"voip", "VoIP"},         {"voice_ports", "Voice ports and phone numbers"},
        {"services", "Services"}, {"auto_upgrade", "Auto upgrade"},
    };
    return sections;
}

QByteArray sectionOfSetting(const QByteArray& name) {
    // This name matches no prefix in the table and would otherwise get an empty key.
    if (name == kVoicePortOrder) {
        return "voice_ports";
    }
    // No prefix begins another, so the order of the table does not matter.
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
        // From a=1, b=2 to b=3, c=4 the result is a (missing), b (changed), then c from the loop
        // below.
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
