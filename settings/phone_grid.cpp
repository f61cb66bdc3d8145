/*
 * Paints one cell of the phone grid with its text centred across the width; a selected cell then
 * gets a rectangle in the grid's colour and its text once more.
 */
#include "settings/settings_pages.h"

void SettingsPages::SG_VoIP_Phone_numberDrawCell(Canvas& canvas, int ACol, int ARow,
                                                 const CellRect& Rect, bool selected) {
    const ColorHint black = ColorHint::custom(rgb(0, 0, 0));
    QByteArray text = SG_VoIP_Phone_number.cell(ACol, ARow);
    // In a 40 pixel cell, a 24 pixel text starts 8 pixels in.
    int x = Rect.left + (Rect.right - Rect.left - canvas.textWidth(text)) / 2;
    canvas.setFontColor(black);
    canvas.fillRect(Rect);
    canvas.textOut(x, Rect.top + 2, text);
    if (selected) {
        canvas.setBrushColor(SG_VoIP_Phone_number.color());
        canvas.rectangle(Rect);
        canvas.setFontColor(black);
        text = SG_VoIP_Phone_number.cell(ACol, ARow);
        x = Rect.left + (Rect.right - Rect.left - canvas.textWidth(text)) / 2;
        canvas.textOut(x, Rect.top + 3, text);
    }
}
