#pragma once

#include <QColor>
#include <QPalette>

class Control;
class ControlHost;
class QAbstractButton;
class QWidget;
struct ColorHint;

// Builds the widget of a control (and of its children) inside host and binds the two both
// ways: the model's changes show at once, the operator's edits and clicks go back through
// the same model calls a program would use.
QWidget* buildControlWidget(Control* control, ControlHost* host);

// Applies the states, font and colour a control shares with every other kind.
void applyCommon(Control* control, QWidget* widget);
// Applies only the font and colours, when one of them changed.
void applyStyle(Control* control, QWidget* widget);

// The colour a hint names, in the palette's terms; invalid for the default colour.
QColor colorOf(const ColorHint& hint, const QPalette& palette);

// Makes Alt with the letter press the button whatever its text says; a text whose own
// underlined letter is that one needs nothing more. Call again when the text changes.
void setAccelerator(QAbstractButton* button, char letter);
