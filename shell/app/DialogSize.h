#pragma once

class QWidget;

// Sizes for the shell's small dialogs, taken from their texts in the
// language they show, so a dialog opens at its final size: no title cut by a
// narrow window, no jump when a longer text appears later.

// The width a window needs to show its title whole in a title bar: the text
// in a bold face of the window's font, plus room for the window's icon and
// its buttons. The window manager draws the bar, so this is a fair guess.
int TitleBarWidth(const QWidget* window);

// Gives a dialog with a layout the size of its contents, at least minWidth
// and the width of its title (TitleBarWidth) wide, wrapped labels as tall as
// that width makes them; the dialog keeps that size.
void FitDialogToTexts(QWidget* dialog, int minWidth = 0);
