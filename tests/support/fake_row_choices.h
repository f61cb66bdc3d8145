#pragma once

#include <QList>
#include <functional>

#include "toolkit/row_choice.h"

// Answers the window's row choices (the Import table, the review before a save) for as long
// as it lives: records each and takes every row, unless an answer waits for it.
class FakeRowChoices : public RowChoiceService {
public:
    using Answer = std::function<RowAnswer(const RowChoice&, QList<bool>*)>;

    FakeRowChoices() { setRowChoiceService(this); }
    ~FakeRowChoices() override { setRowChoiceService(nullptr); }

    RowAnswer choose(const RowChoice& choice, QList<bool>* ticked) override {
        asked.append(choice);
        *ticked = QList<bool>(choice.rows.size(), true);
        return answers.isEmpty() ? RowAnswer::Taken : answers.takeFirst()(choice, ticked);
    }

    QList<RowChoice> asked;
    QList<Answer> answers;
};
