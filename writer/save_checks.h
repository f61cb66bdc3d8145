#pragma once

#include <optional>

#include <QByteArray>

class Control;
class TabSheet;
class TF_zorv_config_main;

// Why the settings cannot be saved as they stand: the page to bring forward, the field to
// focus (none for the checks that name a whole page) and the warning's text.
struct SaveRefusal {
    TabSheet* page;
    Control* field;
    QByteArray message;
};

// The checks Save makes before anything is sent; nothing when the settings may go out.
std::optional<SaveRefusal> findSaveRefusal(TF_zorv_config_main& m);
