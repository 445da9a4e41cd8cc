/*
 * Compares a stored layout preset with the layout of a score and lists every differing value as a
 * checkable entry. Setup keeps the score, the preset file and the song, fills the combo box and
 * runs LayoutComboBoxChange, which runs again on each later choice. There both sides become
 * key=value lines through the same function, so a difference is found by comparing strings. The
 * preset's side comes from LayoutWithLines, which takes lines of the same form that CheckedLines
 * returns. The rows of the list widget and the entries of lines_ run in parallel.
 */
#include "dialogs/scoredialogs/changelayoutdlg.h"

#include "controls/edits/combobox.h"
#include "controls/controlstyle.h"
#include "controls/panels/groupbox.h"
#include "controls/buttons/textbttn.h"
#include "controls/widgethelpers.h"
#include "document/pagehead.h"
#include "foundation/codepage.h"
#include "foundation/textfile.h"
#include "foundation/translate.h"
#include "layout/layoutpresets.h"
#include "layout/scorepresets.h"

#include <QListWidget>

#include <algorithm>
#include <exception>
#include <iterator>
#include <map>

namespace {

constexpr uint32_t LayoutGroupBorder = 9739680;
// Counts the chars of the std::string, before ShownValue turns the text into a QString.
constexpr size_t ShownValueLength = 12;

// A key line split at its "=": the key without the indent and the value.
std::pair<std::string, std::string> KeyAndValue(const std::string &line)
{
    // Only the first "=" splits the line, so a value may hold further ones. "  Page.Width=210"
    // gives the key "Page.Width" and the value "210".
    const size_t equals = line.find('=');
    const size_t start = line.find_first_not_of(' ');
    // A line without "=", a blank line or one with nothing before its "=" gives an empty pair;
    // LayoutComboBoxChange passes over the empty key.
    if (equals == std::string::npos || start == std::string::npos || start >= equals)
        return {};
    return {line.substr(start, equals - start), line.substr(equals + 1)};
}

// Names of a layout preset's keys: the key, its text id, its German text.
struct TKeyName {
    const char *Key;
    int32_t TextId;
    const char *German;
};
// KeyCaption compares the whole key from the top down, so one row per key is enough. Two keys may
// share a caption, as "Balken" does for Notation.Ext.GroupNotesOn and Notation.Ext.Stave.
constexpr TKeyName KeyNames[] = {
    {"Page.TopBorder", 1620, "Rand oben"},
    {"Page.BottomBorder", 1621, "Rand unten"},
    {"Page.LeftBorder", 1622, "Rand links"},
    {"Page.RightBorder", 1623, "Rand rechts"},
    {"Page.Orientation", 1630, "Hochformat"},
    {"Page.Layout", 1635, "Seiten"},
    {"Page.Type", 1632, "Papier"},
    {"Page.Width", 1634, "Breite"},
    {"Page.Height", 1633, "Höhe"},
    {"Page.Header", 1624, "Kopf der ersten Seite"},
    {"Page.NextHeader", 1625, "Kopf der Folgeseiten"},
    {"Page.Fooder", 1626, "Fuß"},
    {"Page.TitleDist", 1628, "Abstand zum Titel"},
    {"Page.CommentDist", 1629, "Abstand zu den Kommentaren"},
    {"Page.SystemDist", 1643, "Abstand zwischen den Systemen"},
    {"Titel.Position", 14300, "Titelposition"},
    {"Titel.Comment1", 14301, "Kommentarzeile links 1"},
    {"Titel.Comment1WOXStyle", 14302, "Kommentarzeile links 1 in der Notenschrift"},
    {"Titel.Comment2", 14303, "Kommentarzeile links 2"},
    {"Titel.Comment2WOXStyle", 14304, "Kommentarzeile links 2 in der Notenschrift"},
    {"Titel.Comment3", 14305, "Kommentarzeile rechts 1"},
    {"Titel.Comment4", 14306, "Kommentarzeile rechts 2"},
    {"Titel.PageNumber", 1653, "Seiten nummerieren"},
    {"Titel.PageText", 14307, "Wort vor der Seitenzahl"},
    {"Titel.Fooder", 1652, "Fußzeile"},
    {"Notation.FillLastLine", 13012, "Letzte Zeile auffüllen"},
    {"Notation.FreeDivision", 13013, "Freie Aufteilung der Takte auf Zeilen"},
    {"Notation.BarPerLine", 13014, "Takte pro Zeile"},
    {"Notation.BarNumberType", 13019, "Taktnummern"},
    {"Notation.BarNumberFrame", 14308, "Taktnummern im Rahmen"},
    {"Notation.Skale", 13025, "Notengröße"},
    {"Notation.Compactness", 13015, "Notendichte"},
    {"Notation.NoteLength", 13001, "Ideale Notenlänge"},
    {"Notation.MinNoteLength", 13006, "Kleinste Notenlänge"},
    {"Notation.Ext.EasyNotesOn", 13029, "Vereinfachte Notation"},
    {"Notation.Ext.GroupNotesOn", 13030, "Balken"},
    {"Notation.Ext.BreakInBeamOn", 13031, "Pausen in Balken"},
    {"Notation.Ext.SplitBreakInTripple", 13032, "Pausen in Triolen teilen"},
    {"Notation.Ext.DoubleDottedOn", 13033, "Doppelpunktierung erlaubt"},
    {"Notation.Ext.SwingOn", 13034, "Swing-Notation"},
    {"Notation.Ext.NoteLine", 13036, "Notenlinien"},
    {"Notation.Ext.BarLine", 13037, "Taktstriche"},
    {"Notation.Ext.NeckLine", 13038, "Hälse"},
    {"Notation.Ext.Stave", 13039, "Balken"},
    {"Notation.Ext.PressStave", 13040, "Zug-/Druckbalken"},
    {"Notation.Ext.Note2", 13053, "Gebundene Viertel über die Taktmitte als Halbe"},
    {"Notation.Ext.NotePunktBeat", 13054, "Viertel an Achtelpaar gebunden als punktierte Viertel und Achtel"},
    {"Notation.Ext.NotePunktOff", 13055, "Achtelpaar an Viertel gebunden als Achtel und punktierte Viertel"},
    {"Notation.Ext.NoteMid4", 13056, "Gebundene Achtelpaare über die Mitte als Achtel, Viertel, Achtel"},
    {"Notation.Ext.NoteMid8", 14309, "Vereinfachte Achtel über die Mitte"},
    {"Notation.Ext.Group2Beat", 14310, "Balken über zwei Schläge"},
    {"Notation.Ext.BreakInBeamMid", 13057, "Punktierte Achtel und Sechzehntel mit Sechzehntelpause im Balken"},
    {"Notation.Ext.BreakInBeamEnd", 13058, "Balken über die Pausen zwischen Sechzehntelpaaren"},
    {"Notation.Ext.AllaBreve", 14311, "Alla breve"},
    {"System.ShowNameFirst", 13102, "Titel auf der ersten Seite"},
    {"System.ShowNameNext", 13103, "Titel auf weiteren Seiten"},
    {"System.ShowNameAlways", 13104, "Titel in jeder Zeile"},
    {"System.TopSpacing", 13113, "Über dem System"},
    {"System.BottomSpacing", 13114, "Unter dem System"},
    {"System.SplitSpacing", 13115, "Zwischen den beiden Systemen"},
    {"System.ChordSpacing", 13116, "Akkordsymbole"},
    {"System.TextSpacing", 13117, "Liedtext"},
    {"System.DruckBalkenDelta", 13136, "Versatz des Druckbalkens"},
    {"System.AkkordBassDelta", 13137, "Abstand Akkord/Bass"},
    {"System.Lines.GroupAllways", 13133, "Klammern immer verbinden"},
    {"System.Lines.BowEnds", 13109, "Geschweifte Enden"},
    {"System.Lines.ConnectLineEnds", 13111, "Zeilenenden immer verbinden"},
    {"System.Lines.OpenLineStart", 13134, "Zeilenanfänge offen lassen"},
    {"System.ShowKaraoke", 13120, "Liedtext"},
    {"System.ShowChords", 13121, "Akkordsymbole"},
    {"System.ShowLyrics", 13122, "Strophen"},
    {"System.ShowPart", 13123, "Teilbezeichnungen"},
    {"System.TakePartFromMeta", 14312, "Teilbezeichnungen aus der Datei"},
    {"System.ShowVolten", 13124, "Volten"},
    {"System.ShowGuitarChords", 13125, "Gitarrensymbole"},
};
// Holds just the font's part of a key. The aspect follows it directly, so "Fonts.Titel" and "Size"
// together stand for "Fonts.TitelSize".
constexpr TKeyName FontNames[] = {
    {"Fonts.Titel", 1552, "Titel"},
    {"Fonts.Comment", 1556, "Kommentarzeilen"},
    {"Fonts.Track", 1554, "Spurnamen"},
    {"Fonts.Chord", 1555, "Akkordsymbole"},
    {"Fonts.Karaoke", 1557, "Karaoketext"},
    {"Fonts.Lyrics", 1558, "Liedtext"},
    {"Fonts.Part", 13123, "Teilbezeichnungen"},
    {"Fonts.BarNr", 1553, "Taktnummern"},
    {"Fonts.FreeTrackText", 1559, "Freier Spurtext"},
    {"Fonts.FreeText", 1560, "Freier Text"},
    {"Fonts.FingerSet", 14313, "Fingersatz"},
    {"Fonts.Harmonika", 13138, "Akkordeon"},
    {"Fonts.MHE", 14314, "MHE-Notation"},
    {"Fonts.GuitarTab", 14315, "Gitarrentabulatur"},
};
// No entry here is the ending of another one, so a key matches one aspect at most and the order of
// the rows does not matter. A new aspect should keep it that way.
constexpr TKeyName FontAspects[] = {
    {"Font", 1551, "Schrift"},
    {"Size", 1567, "Größe"},
    {"Style", 1568, "Stil"},
    {"isSet", 14316, "verwendet"},
    {"DistanceFactor", 1606, "Zeilenabstand"},
};
constexpr int32_t LyricsLineText = 14317;   // "Textzeile %1"

std::string NameText(const TKeyName &name)
{
    // The German names stand in this source as UTF-8, while the other strings here are in the
    // program's code page, hence the conversion.
    return Translate(name.TextId, Utf8ToCodePage(name.German));
}

// What a user reads for a key of a layout preset: its name in the program's
// language ("Fonts.Lyrics_3_Size": the font of a lyrics line and what of it);
// a key not named here as it stands.
std::string KeyCaption(const std::string &key)
{
    for (const TKeyName &name : KeyNames)
        if (key == name.Key)
            return NameText(name);
    // Font keys are not in KeyNames; they are put together from a font and an aspect, which saves
    // a row for each pairing.
    for (const TKeyName &aspect : FontAspects) {
        const std::string suffix = aspect.Key;
        // The key has to be longer than the aspect, so that at least one character is left for the
        // font.
        if (key.size() <= suffix.size() || !key.ends_with(suffix))
            continue;
        // "Fonts.Lyrics_3_Size" with the aspect "Size" leaves "Fonts.Lyrics_3_"; the underscore at
        // the end is what tells a numbered lyrics line from the plain "Fonts.Lyrics".
        const std::string font = key.substr(0, key.size() - suffix.size());
        std::string fontName;
        for (const TKeyName &name : FontNames)
            if (font == name.Key)
                fontName = NameText(name);
        const std::string lyricsLine = "Fonts.Lyrics_";
        // The extra 1 is the closing underscore: the prefix has 13 characters, so the font part
        // needs at least 15 to hold a number.
        if (fontName.empty() && font.size() > lyricsLine.size() + 1 && font.starts_with(lyricsLine) &&
            font.back() == '_') {
            fontName = Translate(LyricsLineText, Utf8ToCodePage("Textzeile %1"));
            const size_t at = fontName.find("%1");
            // Takes what stands between the prefix and the closing underscore: for
            // "Fonts.Lyrics_3_" that is 15 - 13 - 1 = 1 character, the "3". A translation without
            // "%1" is shown as it is.
            if (at != std::string::npos)
                fontName.replace(at, 2, font.substr(lyricsLine.size(), font.size() - lyricsLine.size() - 1));
        }
        // An aspect that fits after an unknown font gives no caption, and the key itself is
        // returned after the loop.
        if (!fontName.empty())
            return fontName + ", " + NameText(aspect);
    }
    return key;
}

// The signs of the chord font that a comment line in the music font holds
// (its metronome mark), as a reader sees them.
struct TMusicSign {
    char Code;
    const char16_t *Shown;
};
// A character without a row here is shown unchanged. Some codes give two characters, a note and
// its dot, so the shown text can be longer than the value.
constexpr TMusicSign MusicSigns[] = {
    {';', u"\U0001D162"}, {'<', u"\U0001D161"},  {'?', u"\u266A"},       {'@', u"\u266A."},
    {'[', u"\u2669"},     {'\\', u"\u2669."},    {']', u"\U0001D15E"}, {'^', u"\U0001D15E."},
    {'_', u"\U0001D15D"}, {'`', u"\U0001D15D."}, {'{', u"\u266B"},       {'|', u"\u2669\u266A"},
};

// A value as the list shows it: cut after twelve characters, a line in the
// music font with its signs.
QString ShownValue(const std::string &value, bool musicFont)
{
    // A value of 13 characters keeps its first 12 and gets two dots; one of exactly 12 stays
    // whole. The cut is for display only, since comparing and taking over use the full line.
    const std::string cut = value.size() > ShownValueLength ? value.substr(0, ShownValueLength) + ".." : value;
    if (!musicFont)
        return ToQString(cut);
    QString shown;
    for (const char c : cut) {
        const auto sign = std::find_if(std::begin(MusicSigns), std::end(MusicSigns),
                                       [c](const TMusicSign &s) { return s.Code == c; });
        // The dots added by the cut have no row in MusicSigns and so stay dots in the music font
        // too.
        shown += sign != std::end(MusicSigns) ? QString::fromUtf16(sign->Shown) : ToQString(std::string(1, c));
    }
    return shown;
}

// Whether the key's value is a comment line in the music font in the layout.
bool InMusicFont(const std::string &key, const TPresetLayout &layout)
{
    // The flags are read from the layout passed in, so the current and the preset's value of the
    // same line may be shown differently when just one of them uses the music font.
    return (key == "Titel.Comment1" && layout.Section.TeL1WOXF) || (key == "Titel.Comment2" && layout.Section.TeL2WOXF);
}

// The System values of the first staff, to stand in for the preset's where it sets none.
TLayoutSystemValues SystemOf(const TPresetTrackValues &t)
{
    // Has to cover the same fields as PutSystem. LayoutWithLines writes the whole record back, so
    // a field missing here would replace the staff's value with the default of
    // TLayoutSystemValues.
    TLayoutSystemValues r;
    r.ShowKaraoke = t.Lyrics;
    r.ShowChords = t.Chords;
    r.ShowLyrics = t.Strophen;
    r.ShowPart = t.GlobSymb;
    r.TakePartFromMeta = t.FromMeta;
    r.ShowVolten = t.Volten;
    r.ShowGuitarChords = t.GitCH;
    r.TopSpacing = t.yFirst;
    r.BottomSpacing = t.yNext;
    r.SplitSpacing = t.ySec;
    r.TextSpacing = t.yText;
    r.ChordSpacing = t.yChord;
    r.DruckBalkenDelta = t.yDruckBDelta;
    r.AkkordBassDelta = t.HarmChordBassDelta;
    return r;
}

// The inverse of SystemOf. A field missing here would drop what a System line of the preset has
// set.
void PutSystem(const TLayoutSystemValues &r, TPresetTrackValues &t)
{
    t.Lyrics = r.ShowKaraoke;
    t.Chords = r.ShowChords;
    t.Strophen = r.ShowLyrics;
    t.GlobSymb = r.ShowPart;
    t.FromMeta = r.TakePartFromMeta;
    t.Volten = r.ShowVolten;
    t.GitCH = r.ShowGuitarChords;
    t.yFirst = r.TopSpacing;
    t.yNext = r.BottomSpacing;
    t.ySec = r.SplitSpacing;
    t.yText = r.TextSpacing;
    t.yChord = r.ChordSpacing;
    t.yDruckBDelta = r.DruckBalkenDelta;
    t.HarmChordBassDelta = r.AkkordBassDelta;
}

// Used for both sides of the comparison, so equal values give equal text whatever way the preset
// file writes them.
std::vector<std::string> LinesOf(const TPresetLayout &layout)
{
    return PresetKeyLines(layout.Section, layout.FirstTrack, layout.Page);
}

// The lines of preset n as the file holds them, between its header and its
// end mark (or the file's end).
std::vector<std::string> PresetFileLines(TLayoutPresetFile &presets, int n)
{
    const TLayoutPresetIndex index = presets.IndexLayoutPresets();
    // A negative start counts as no such preset, as does an index outside the list; both give no
    // lines, which leaves the layout as it is.
    if (n < 0 || n >= int(index.Starts.size()) || index.Starts[size_t(n)] < 0)
        return {};
    const std::vector<std::string> file = ReadTextLines(presets.Path());
    // Without an end mark the preset runs to the end of the file. With a header at index 10 and an
    // end at 14, the entries 11 to 13 are read.
    const int end = n < int(index.Ends.size()) && index.Ends[size_t(n)] >= 0 ? index.Ends[size_t(n)] : int(file.size());
    std::vector<std::string> lines;
    // The second bound also covers an index that points past the lines just read, because the
    // index and the text come from separate calls.
    for (int i = index.Starts[size_t(n)] + 1; i < end && i < int(file.size()); ++i)
        if (!file[size_t(i)].empty() && file[size_t(i)][0] != '[')
            lines.push_back(file[size_t(i)]);
    return lines;
}

}   // namespace

TChangeLayoutDlg::TChangeLayoutDlg(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("ChangeLayoutDlg"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(373, 448);
    LayoutGroupBox = new TC2_WOXGroupBox(this);
    LayoutGroupBox->SetBorderColor(LayoutGroupBorder);
    LayoutGroupBox->setGeometry(8, 6, 273, 46);
    LayoutComboBox = new TC2_ComboBox(LayoutGroupBox);
    LayoutComboBox->setObjectName(QStringLiteral("LayoutComboBox"));
    LayoutComboBox->setGeometry(8, 16, 257, 22);
    ListGroupBox = new TC2_WOXGroupBox(this);
    ListGroupBox->SetBorderColor(LayoutGroupBorder);
    ListGroupBox->setGeometry(8, 56, 273, 385);
    LayoutDataCheckList = new QListWidget(ListGroupBox);
    LayoutDataCheckList->setObjectName(QStringLiteral("LayoutDataCheckList"));
    LayoutDataCheckList->setGeometry(8, 16, 257, 361);
    // A long value (a font's name and size on both sides) wraps onto a
    // second line rather than hiding behind a sideways scroll.
    LayoutDataCheckList->setWordWrap(true);
    LayoutDataCheckList->setResizeMode(QListView::Adjust);
    LayoutDataCheckList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    OKBtn = new TC2_TextBttn(this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setGeometry(286, 7, 80, 25);
    OKBtn->SetDefault(true);
    // The dialog takes nothing over on either button: 1 stands for OK and 2 for Cancel, and after
    // OK the caller asks CheckedLines.
    OKBtn->SetModalResult(1);
    CancelBtn = new TC2_TextBttn(this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setGeometry(286, 39, 80, 25);
    CancelBtn->SetCancel(true);
    CancelBtn->SetModalResult(2);
    HelpBtn = new TC2_TextBttn(this);
    HelpBtn->setObjectName(QStringLiteral("HelpBtn"));
    HelpBtn->setGeometry(286, 71, 80, 25);
    setWindowTitle(ToQString(TranslateE(6300)));
    LayoutGroupBox->SetCaption(TranslateE(6391));
    ListGroupBox->SetCaption(TranslateE(6390));
    NameForReaders(*LayoutDataCheckList, 6390);
    OKBtn->SetCaption(TranslateE(6392));
    CancelBtn->SetCaption(TranslateE(7101));
    HelpBtn->SetCaption(TranslateE(7106));
    // Connected before Setup has run; until then target_ is null and LayoutComboBoxChange does no
    // more than clear the list.
    connect(LayoutComboBox, &TC2_ComboBox::OnChange, this, &TChangeLayoutDlg::LayoutComboBoxChange);
    connect(HelpBtn, &QPushButton::clicked, this, [] { ShowHelpPage("?3.3.15,a3,a3.3"); });
    // Stands last because the geometry above is given in unscaled numbers and widgets added later
    // would miss the scaling.
    ScaleForm(this, FontScale(font()));
}

// Stores pointers, not copies: the score, the preset file and the song must live as long as the
// dialog can still change its selection.
void TChangeLayoutDlg::Setup(const TScoreData &target, TLayoutPresetFile &presets, const TTapeSong *song)
{
    target_ = &target;
    song_ = song;
    presets_ = &presets;
    std::vector<std::string> names;
    presets.ListLayoutPresets(names);
    {
        // Keeps filling the box from triggering LayoutComboBoxChange, which is then called once
        // below, also when the index is the same as before.
        const QSignalBlocker block(LayoutComboBox);
        LayoutComboBox->SetItems(names);
        LayoutComboBox->SetItemIndex(names.empty() ? -1 : 0);
    }
    LayoutComboBoxChange();
}

void TChangeLayoutDlg::LayoutComboBoxChange()
{
    // Both are cleared before the early return, so an empty preset list leaves no old entries for
    // CheckedLines to return.
    LayoutDataCheckList->clear();
    lines_.clear();
    const int n = LayoutComboBox->ItemIndex();
    if (n < 0 || !target_ || !presets_)
        return;
    // The preset's own lines over the arrangement's layout: a key it leaves
    // out is no change, and reading it leaves the program's settings alone.
    const TPresetLayout current = PresetLayoutOf(*target_);
    // Both layouts are built anew on each choice, so nothing of a preset looked at earlier remains
    // in the comparison.
    const TPresetLayout preset = LayoutWithLines(*target_, PresetFileLines(*presets_, n), song_);
    std::map<std::string, std::string> now;
    for (const std::string &line : LinesOf(current))
        now.insert(KeyAndValue(line));
    const QString on = ToQString(TranslateE(6393)), off = ToQString(TranslateE(6394));
    const auto shown = [&](const std::string &value, bool musicFont) {
        // Switches are shown as words from the translation. The comparison further down uses the
        // raw "True" and "False".
        return value == "True" ? on : value == "False" ? off : ShownValue(value, musicFont);
    };
    for (const std::string &line : LinesOf(preset)) {
        const auto [key, value] = KeyAndValue(line);
        const auto found = now.find(key);
        // Skips lines without a key and values that are equal. A key the current layout does not
        // write at all counts as a difference and is listed with nothing before the arrow.
        if (key.empty() || (found != now.end() && found->second == value))
            continue;
        const QString before = found != now.end() ? shown(found->second, InMusicFont(key, current)) : QString();
        // Passing the list as parent appends the item to it.
        auto *item = new QListWidgetItem(ToQString(KeyCaption(key) + ": ") + before + QStringLiteral(" -> ") +
                                             shown(value, InMusicFont(key, preset)),
                                         LayoutDataCheckList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
        // Must stay in step with the item just added: CheckedLines finds the line by the row
        // number, so sorting the list or adding an item without its line would return wrong lines.
        lines_.push_back(line);
    }
}

std::vector<std::string> TChangeLayoutDlg::CheckedLines() const
{
    std::vector<std::string> lines;
    // Walks list and lines_ together and stops at the shorter one. Unchecking an entry is how a
    // user leaves that value out.
    for (int i = 0; i < LayoutDataCheckList->count() && i < int(lines_.size()); ++i)
        if (LayoutDataCheckList->item(i)->checkState() == Qt::Checked)
            lines.push_back(lines_[size_t(i)]);
    return lines;
}

TPresetLayout LayoutWithLines(const TScoreData &score, const std::vector<std::string> &lines, const TTapeSong *song)
{
    TPresetLayout layout = PresetLayoutOf(score);
    // The head is read before any line is applied, since FinishTakenHead needs the old lines
    // beside the new ones.
    const THeadLines current = HeadLinesOf(layout.Section);
    // ApplyLayoutLine writes System values into a separate record. Starting from the first staff's
    // values means that a key not among the lines keeps what the staff has.
    TLayoutSystemValues record = layout.FirstTrack ? SystemOf(*layout.FirstTrack) : TLayoutSystemValues{};
    // Entry 1 of the lyrics fonts and its factor are passed separately to ApplyLayoutLine, and are
    // put back once all lines are through.
    TPresetFont lyric1 = layout.Section.SL[1];
    int32_t factor = layout.Section.SLFactor[1];
    for (const std::string &line : lines) {
        // The try stands inside the loop, so one bad value costs just its own line and the
        // following ones are still applied.
        try {
            TLayoutPresetFile::ApplyLayoutLine(line, layout, lyric1, factor, record);
        } catch (const std::exception &) {
            // A value that cannot be taken leaves the field as it was.
        }
    }
    layout.Section.SL[1] = lyric1;
    layout.Section.SLFactor[1] = factor;
    // Without a first staff there is nowhere to put the System values, and they are dropped.
    if (layout.FirstTrack)
        PutSystem(record, *layout.FirstTrack);
    // Without a song the comment lines stay as the applied lines left them.
    if (song) {
        THeadLines head = HeadLinesOf(layout.Section);
        FinishTakenHead(*song, current, head);
        PutHeadLines(layout.Section, head);
    }
    return layout;
}
