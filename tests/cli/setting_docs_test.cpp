#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <QFile>
#include <QRegularExpression>

#include "cli/options.h"
#include "configuration/setting_names.h"

namespace {

// How the Ansible module documents a setting: its name, the values it takes and what it is,
// in the words of zorv-cli's help.
std::string documented(const SettingInfo& s) {
    return ("C(" + s.name + ") - " + s.values + ". " + s.english).toStdString();
}

// The items as they stand in the module's source: double-quoted, folded at 100 columns.
std::string asYaml(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& item : items) {
        std::string line = "      - \"";
        std::string::size_type start = 0;
        while (start < item.size()) {
            std::string::size_type end = item.find(' ', start);
            const std::string word =
                item.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (line.size() + word.size() + 1 > 99 && line.back() != '"') {
                out += line + "\n";
                line = "        ";
            } else if (line.back() != '"') {
                line += ' ';
            }
            line += word;
            start = end == std::string::npos ? item.size() : end + 1;
        }
        out += line + "\"\n";
    }
    return out;
}

}  // namespace

// zorv-cli's help gives every setting's description under its name.
TEST(SettingDocs, TheHelpDescribesEverySetting) {
    const QString help = QString::fromUtf8(helpText());
    for (const SettingInfo& s : settingNames()) {
        // The name's line and the lines indented under it.
        const QRegularExpression entry(QStringLiteral("\n    (%1 .*\n(?: {25}.*\n)*)")
                                           .arg(QRegularExpression::escape(s.name)));
        const QRegularExpressionMatch match = entry.match(help);
        ASSERT_TRUE(match.hasMatch()) << s.name.constData();
        EXPECT_EQ(match.captured(1).simplified().toStdString(),
                  (s.name + " " + s.values + " " + s.english).simplified().toStdString());
    }
}

// The Ansible module's documentation of `settings` lists every setting with the same words,
// in the table's order, after the line that introduces them.
TEST(SettingDocs, TheAnsibleModuleDescribesEverySettingAsTheTableDoes) {
    QFile source(QStringLiteral(
        ZORV_SOURCE_DIR
        "/contrib/ansible/ansible_collections/zorv/gateway/plugins/modules/config.py"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray text = source.readAll();
    const QByteArray open = "DOCUMENTATION = r'''";
    const qsizetype begin = text.indexOf(open) + open.size();
    const qsizetype end = text.indexOf("'''", begin);
    ASSERT_GT(begin, open.size());
    const YAML::Node doc = YAML::Load(text.mid(begin, end - begin).toStdString());
    const YAML::Node description = doc["options"]["settings"]["description"];
    ASSERT_TRUE(description.IsSequence());
    std::vector<std::string> items;
    bool listed = false;
    for (const YAML::Node& item : description) {
        const std::string line = item.as<std::string>();
        if (listed && line.rfind("C(", 0) == 0) {
            items.push_back(line);
        }
        listed = listed || line.rfind("The settings, the values they take", 0) == 0;
    }
    std::vector<std::string> wanted;
    for (const SettingInfo& s : settingNames()) {
        wanted.push_back(documented(s));
    }
    EXPECT_EQ(items, wanted) << "the module's items should read:\n" << asYaml(wanted);
}
