#pragma once

#include <QValidator>

// Keeps out of a text field every character code page CP949 cannot hold, as it is typed or
// pasted: the texts go to the gateway in CP949, where such a character would become a
// substitute byte. The rest of a pasted text stays.
class Cp949Validator : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;

    State validate(QString& input, int& pos) const override;

    // Whether CP949 holds this character (one code point, one or two UTF-16 units).
    static bool encodable(const QString& character);
};
