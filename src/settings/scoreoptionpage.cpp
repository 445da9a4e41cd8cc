/*
 * Gives the option pages translated control texts, hides a group box's direct children and clamps
 * number edits while they are being typed in.
 */
#include "settings/scoreoptionpage.h"
#include "foundation/codepage.h"
#include "foundation/translate.h"
#include "settings/scoreoptionswork.h"

#include <QGroupBox>
#include <QLineEdit>

#include <algorithm>

QString OptionText(int id)
{
    return ToQString(TranslateE(id));
}

QString OptionText(int id, const char *suffix)
{
    return OptionText(id) + QString::fromLatin1(suffix);
}

void HideAllControls(QGroupBox &box)
{
    for (QWidget *child : box.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        child->hide();
}

// With bounds -10 to 10 a lone "-" counts as 0 and stays; with bounds 1 to 10 it goes through the
// clamp.
int ClampEditNumber(QLineEdit &edit, int minimum, int maximum)
{
    const int caret = edit.cursorPosition();
    // A number being begun stays as typed, so a negative one can be entered.
    if ((edit.text().isEmpty() || edit.text() == QStringLiteral("-")) && minimum <= 0 && maximum >= 0)
        return 0;
    const int value = ClampNumberText(FromQString(edit.text()), minimum, maximum);
    const QString text = QString::number(value);
    // An unchanged text is not set again, since setText would move the caret to the end.
    if (edit.text() != text) {
        edit.setText(text);
        edit.setCursorPosition(std::min(caret, int(text.size())));
    }
    return value;
}
