#pragma once
// Accelerator letters for the items of one menu or the menu bar: a letter a
// translator marked with '&' is kept; every other item gets the first free
// letter of its words' starts, else of its text. Letters are unique within
// the menu, so Alt+letter and a letter in an open menu reach one item.
#include <QString>
#include <QStringList>

class QMenu;
class QMenuBar;

// The letter an item's text marks ('&' before it, "&&" is a literal '&');
// a null QChar when none, lower case otherwise.
QChar MarkedAccelerator(const QString &text);

// A name from a file or the user as an item's text: its '&'s are shown.
QString LiteralMenuText(QString name);
// The text as it reads, without the accelerator marks.
QString WithoutAccelerators(const QString &text);

// The texts with an accelerator each where a letter is free; reserved
// letters (lower case) are never chosen, marked ones are kept as they are.
QStringList WithAccelerators(const QStringList &texts, const QString &reserved = {});

// Marks the menu's actions (separators and submenus' titles included).
void MarkMenuAccelerators(QMenu &menu);
// Marks the bar's titles, leaving out the letters of Alt+letter shortcuts
// the window's actions carry, and then every menu under it.
void MarkMenuBarAccelerators(QMenuBar &bar, const QString &reserved);
