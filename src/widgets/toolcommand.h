#pragma once
#include <QString>

class QToolBar;
class QToolButton;

// A tool-bar command of the record windows: its icon with the caption beside it.
QToolButton* addToolCommand(QToolBar* bar, const char* name, const QString& text, const QString& icon);

// A small icon-only tool button with its hint, not yet placed in a layout.
QToolButton* iconToolButton(const char* name, const QString& hint, const QString& icon);
