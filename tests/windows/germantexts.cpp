/*
 * Gathers the texts of a window and reports those that look German. The accessibility tree comes
 * first, then tooltips, list box choices and actions, all into one list that may hold repeats.
 * Each distinct text is then tested once, first for a telltale letter and then word by word
 * against a fixed set.
 */
#include "germantexts.h"

#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontComboBox>
#include <QRegularExpression>
#include <QWidget>

#include <set>

namespace {

// German words that English does not share, as a window would show them.
const std::set<QString> &GermanWords()
{
    // Built once, on first use. Lookup is by exact case, so a word that counts in both forms is
    // entered twice, as "alle" and "Alle" are.
    static const std::set<QString> words = [] {
        std::set<QString> w;
        for (const char *word :
             {"und", "oder", "nicht", "kein", "keine", "keinen", "ist", "sind", "wird", "werden", "wurde", "mit",
              "für", "vom", "zum", "zur", "bei", "nach", "auf", "aus", "der", "dem", "des", "ein", "eine", "einen",
              "alle", "bitte", "los", "neu", "neuer", "neue", "entf", "pkt", "Seite", "Seiten", "Datei", "Spur",
              "Spuren", "Takt", "Takte", "Noten", "Zeile", "Wert", "Fehler", "Einstellungen", "Abbrechen", "Hilfe",
              "Schließen", "Speichern", "Dur", "Moll", "Strophe", "Akkord", "Akkorde", "Stimme", "Titel", "Lied",
              "Tonart", "Taktart", "Schrift", "Farbe", "Linie", "Ziffernblock", "Papier", "Bearbeiten", "Ansicht",
              "Fenster", "Einfügen", "Löschen", "Kopieren", "Drucken", "Beenden", "Optionen", "Ja", "Nein",
              "Zurück", "Weiter", "Fertig", "Anzahl", "Länge", "Höhe", "Breite", "Oben", "Unten", "Rechts",
              "Mitte", "Keine", "Alle", "Ende", "Anfang", "Kanal", "Zeit", "Stil", "Abschnitt", "Vorlage",
              "Notensystem", "Schlüssel", "Vorzeichen", "Viertel", "Achtel", "Punkt", "Bogen", "Balken", "Spieler",
              "Wiederholung", "Ausrichtung", "Schriftart", "Größe", "Einfach", "Zeichen", "Liste", "Eintrag"})
            w.insert(QString::fromUtf8(word));
        return w;
    }();
    return words;
}

// The word or letter that makes a text German; empty when none does.
QString GermanMark(const QString &text)
{
    // The letter test comes first and settles most umlaut words without the set: "Datei öffnen" is
    // marked by "ö", not by "Datei".
    static const QRegularExpression umlaut(QStringLiteral("[äöüÄÖÜß]"));
    static const QRegularExpression word(QStringLiteral("[\\p{L}]+"));
    const QRegularExpressionMatch letter = umlaut.match(text);
    if (letter.hasMatch())
        return letter.captured();
    // Words are runs of letters, so digits and punctuation separate them: "Takt:4" yields "Takt".
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const QString w = it.next().captured();
        if (GermanWords().count(w))
            return w;
    }
    return {};
}

// Walks the tree depth first. An invisible element ends its branch, so its children are not read
// either, and the depth limit of 40 bounds the recursion.
void Collect(QAccessibleInterface *element, QStringList &texts, int depth)
{
    if (!element || depth > 40 || element->state().invisible)
        return;
    for (QAccessible::Text kind : {QAccessible::Name, QAccessible::Value, QAccessible::Description})
        texts << element->text(kind);
    for (int i = 0; i < element->childCount(); ++i)
        Collect(element->child(i), texts, depth + 1);
}

} // namespace

std::vector<std::string> GermanTexts(QWidget &window)
{
    QStringList texts{window.windowTitle()};
    Collect(QAccessible::queryAccessibleInterface(&window), texts, 0);
    for (QWidget *w : window.findChildren<QWidget *>()) {
        // isVisibleTo() asks whether the widget would show along with the window, so the window
        // itself need not be on screen.
        if (!w->isVisibleTo(&window))
            continue;
        texts << w->toolTip();
        // Every choice of a list box, not only the one shown; a font box lists
        // the faces installed, whatever their names.
        if (auto *combo = qobject_cast<QComboBox *>(w); combo && !qobject_cast<QFontComboBox *>(w))
            for (int i = 0; i < combo->count(); ++i)
                texts << combo->itemText(i);
    }
    // The items of its menus and tool bars, also those not open now.
    for (QAction *action : window.findChildren<QAction *>())
        if (action->isVisible())
            texts << action->text() << action->toolTip();
    std::vector<std::string> found;
    // The name of a font is its maker's, in whatever language.
    std::set<QString> seen;
    // Seeding the set with the font families makes a text that is exactly a family name count as
    // already seen, so it is skipped below.
    for (const QString &family : QFontDatabase::families())
        seen.insert(family);
    for (const QString &text : texts) {
        const QString plain = text.trimmed();
        // insert() reports false for a text met before, so one shown in several places gives one
        // line.
        if (plain.isEmpty() || !seen.insert(plain).second)
            continue;
        const QString mark = GermanMark(plain);
        if (!mark.isEmpty())
            found.push_back("\"" + plain.toStdString() + "\" (" + mark.toStdString() + ")");
    }
    return found;
}
