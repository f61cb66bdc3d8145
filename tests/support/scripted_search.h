#pragma once

#include <QByteArray>
#include <QList>

#include "toolkit/search_box.h"

// Answers the window's searches for as long as it lives: types the text given, records the
// rows listed for it, and opens the row at `pick` (or cancels when there is none).
class ScriptedSearch : public SearchBoxService {
public:
    ScriptedSearch() { setSearchBoxService(this); }
    ~ScriptedSearch() override { setSearchBoxService(nullptr); }

    QByteArray ask(const SearchBox& box) override {
        ++asked;
        headings = box.headings;
        rows = box.rowsFor(typed);
        return pick >= 0 && pick < rows.size() ? rows[pick].key : QByteArray();
    }

    QByteArray typed;
    int pick = 0;
    int asked = 0;
    QList<QByteArray> headings;
    QList<SearchRow> rows;
};
