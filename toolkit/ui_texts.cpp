/*
 * Holds the one set of toolkit texts and maps a box's caption to its text by exact match.
 */
#include "toolkit/ui_texts.h"

UiTexts& uiTexts() {
    static UiTexts texts;
    return texts;
}

QByteArray shownBoxCaption(const QByteArray& caption) {
    const UiTexts& t = uiTexts();
    if (caption == "Error") {
        return t.error;
    }
    if (caption == "Warning") {
        return t.warning;
    }
    if (caption == "Confirm") {
        return t.confirm;
    }
    if (caption == "OK") {
        // "OK" as a caption has its own text, apart from the button's t.ok.
        return t.information;
    }
    return caption;
}
