#pragma once

#include "toolkit/row_choice.h"

// The row-choice service of the real windows: a modal dialog with a table whose rows carry
// ticks, sized to its contents within the screen.
class RowChoiceDialog : public RowChoiceService {
public:
    RowAnswer choose(const RowChoice& choice, QList<bool>* ticked) override;
};
