#pragma once

#include "toolkit/search_box.h"

// The search service of the real windows: a modal dialog with the text typed above a table
// of the rows that match it, the best one selected. Up and Down move the selection from the
// text, Enter opens the selected row, Escape cancels.
class SearchBoxDialog : public SearchBoxService {
public:
    QByteArray ask(const SearchBox& box) override;
};
