/*
 * Filters a field's text in place, keeping the characters that survive a round trip through CP949.
 * The result is Acceptable whatever was dropped, so the edit goes through with the remaining text.
 */
#include "view/cp949_validator.h"

#include "toolkit/text_codec.h"

bool Cp949Validator::encodable(const QString& character) {
    if (character.size() == 1 && character[0].unicode() < 0x80) {
        return true;
    }
    // A character the code page lacks comes back as something else (a substitute byte).
    return fromCp949(toCp949(character)) == character;
}

QValidator::State Cp949Validator::validate(QString& input, int& pos) const {
    QString kept;
    kept.reserve(input.size());
    int keptPos = pos;
    for (int i = 0; i < input.size();) {
        // A surrogate pair is tested and dropped as one character, not as two halves.
        const int units = input[i].isHighSurrogate() && i + 1 < input.size() ? 2 : 1;
        const QString character = input.mid(i, units);
        if (encodable(character)) {
            kept += character;
        } else if (i < pos) {
            // Characters dropped before the cursor pull it back: in a text of five with the cursor
            // at 4, losing one at index 1 leaves it at 3.
            keptPos -= units;
        }
        i += units;
    }
    input = kept;
    pos = qBound(0, keptPos, int(input.size()));
    return Acceptable;
}
