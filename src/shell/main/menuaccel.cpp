/*
 * Puts accelerator letters into the texts of a menu's or menu bar's entries. The menu functions
 * collect the action texts, WithAccelerators works on them as plain strings, and only texts that
 * come back different are set on their actions. Submenus are walked recursively, each menu with
 * its own set of used letters, so the same letter may occur in two different menus.
 */
#include "shell/main/menuaccel.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

QChar MarkedAccelerator(const QString &text)
{
    // Stopping one short of the end means a trailing '&' marks nothing. The extra step over "&&"
    // keeps its second half from being read as a mark: "A && &Bc" gives 'b'.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        if (text[i + 1] == u'&') {
            ++i;
            continue;
        }
        if (text[i + 1].isLetterOrNumber())
            return text[i + 1].toLower();
    }
    return {};
}

QString LiteralMenuText(QString name)
{
    return name.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QString WithoutAccelerators(const QString &text)
{
    QString result;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // "Save && &Exit" becomes "Save & Exit"; a lone '&' is dropped too, so "A & B" loses it.
        if (text[i] == u'&') {
            if (i + 1 < text.size() && text[i + 1] == u'&')
                result += text[++i];
            continue;
        }
        result += text[i];
    }
    return result;
}

namespace {

// A lone '&' that marks nothing ("A & B") is shown as it is.
QString EscapeLoneAmpersands(const QString &text)
{
    QString result;
    for (qsizetype i = 0; i < text.size(); ++i) {
        result += text[i];
        if (text[i] == u'&') {
            if (i + 1 < text.size() && text[i + 1] == u'&')
                result += text[++i];
            else
                result += u'&';
        }
    }
    return result;
}

// The position in the (unescaped) text of the first free letter: word starts first.
qsizetype FreeLetter(const QString &text, const QString &taken)
{
    // The taken letters are lower case, so the candidate is lowered before the comparison.
    auto usable = [&](qsizetype i) {
        return text[i].isLetterOrNumber() && !taken.contains(text[i].toLower());
    };
    // With 's' taken, "Save as" gives 5, the 'a' of the second word, not the 'a' at 1.
    for (qsizetype i = 0; i < text.size(); ++i)
        if ((i == 0 || !text[i - 1].isLetterOrNumber()) && usable(i))
            return i;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (usable(i))
            return i;
    return -1;
}

}   // namespace

QStringList WithAccelerators(const QStringList &texts, const QString &reserved)
{
    QString taken = reserved;
    // Marked letters are gathered from every text first, so an unmarked item early in the list
    // can't take a letter that a later one marks.
    for (const QString &text : texts)
        if (const QChar marked = MarkedAccelerator(text); !marked.isNull())
            taken += marked;
    QStringList result;
    for (const QString &text : texts) {
        if (!MarkedAccelerator(text).isNull() || text.isEmpty()) {
            result << text;
            continue;
        }
        const qsizetype at = FreeLetter(text, taken);
        if (at < 0) {
            result << EscapeLoneAmpersands(text);
            continue;
        }
        taken += text[at].toLower();
        // The halves are escaped separately so that the new mark stays single: "A & B" with 'a'
        // taken becomes "A && &B".
        result << EscapeLoneAmpersands(text.left(at)) + u'&' + EscapeLoneAmpersands(text.mid(at));
    }
    return result;
}

namespace {

void MarkActions(const QList<QAction *> &all, const QString &reserved)
{
    QList<QAction *> actions;
    QStringList texts;
    for (QAction *action : all) {
        // Names from the user's files keep their own marks.
        if (action->isSeparator() || action->property("manualAccelerators").toBool())
            continue;
        actions << action;
        texts << action->text();
    }
    // Skipped actions are in neither list, so an index means the same item in actions, texts and
    // marked.
    const QStringList marked = WithAccelerators(texts, reserved);
    for (qsizetype i = 0; i < actions.size(); ++i)
        if (marked[i] != texts[i])
            actions[i]->setText(marked[i]);
}

}   // namespace

void MarkMenuAccelerators(QMenu &menu)
{
    MarkActions(menu.actions(), {});
    for (QAction *action : menu.actions())
        if (action->menu())
            MarkMenuAccelerators(*action->menu());
}

void MarkMenuBarAccelerators(QMenuBar &bar, const QString &reserved)
{
    // The reserved letters apply to the bar's titles alone; the menus below start with none.
    MarkActions(bar.actions(), reserved);
    for (QAction *action : bar.actions())
        if (action->menu())
            MarkMenuAccelerators(*action->menu());
}
