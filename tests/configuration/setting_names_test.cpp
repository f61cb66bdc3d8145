#include <gtest/gtest.h>

#include <QString>

#include "configuration/setting_names.h"

namespace {

bool hasHangul(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() >= 0xAC00 && c.unicode() <= 0xD7A3) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Every setting is described in both languages, with what it takes: the window's tips and
// search, zorv-cli's help and the Ansible module's documentation all read these.
TEST(SettingDescriptions, EverySettingHasAKoreanAndAnEnglishDescription) {
    for (const SettingInfo& s : settingNames()) {
        SCOPED_TRACE(s.name.constData());
        const QString korean = QString::fromUtf8(s.korean);
        const QString english = QString::fromUtf8(s.english);
        EXPECT_TRUE(hasHangul(korean)) << korean.toStdString();
        EXPECT_FALSE(english.isEmpty());
        EXPECT_FALSE(hasHangul(english)) << english.toStdString();
        for (const QString& description : {korean, english}) {
            EXPECT_FALSE(description.contains(QLatin1Char('\n')));
            EXPECT_EQ(description, description.simplified());
        }
        // A choice or a flag names every value it takes, in both languages, and a port its
        // range, where the window lets them be changed.
        const bool fixed = english.contains(QLatin1String("kept fixed"));
        if (s.values.contains('|') && !fixed) {
            for (const QByteArray& word : s.values.split('|')) {
                EXPECT_TRUE(korean.contains(QString::fromUtf8(word))) << word.constData();
                EXPECT_TRUE(english.contains(QString::fromUtf8(word))) << word.constData();
            }
        }
        if (s.values.startsWith("port") && !fixed) {
            EXPECT_TRUE(korean.contains(QLatin1String("1-65535")));
            EXPECT_TRUE(english.contains(QLatin1String("1-65535")));
        }
    }
}
