#pragma once

#include <optional>

#include <QByteArray>

class Control;
class SettingsPages;
class TabSheet;

// Why the settings cannot be saved as they stand: what is wrong, the page to bring forward,
// the field to focus (none for the checks that name a whole page) and what names the
// setting to the operator (its label's caption; empty for a whole page).
struct SaveRefusal {
    enum class Kind {
        PppoeIncomplete,
        StaticIpIncomplete,
        VoipIncomplete,
        MissingValue,
        BadValue,
        BadPort,
        BadAddress,
    };
    Kind kind;
    TabSheet* page;
    Control* field;
    QByteArray setting;
};

// The checks Save makes before anything is sent; nothing when the settings may go out.
std::optional<SaveRefusal> findSaveRefusal(SettingsPages& m);

// The operator's words for a refusal, from the message text of its kind (%1 names the
// setting).
QByteArray refusalText(const SaveRefusal& refusal, const QByteArray& message);
