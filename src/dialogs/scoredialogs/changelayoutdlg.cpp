#include "dialogs/scoredialogs/changelayoutdlg.h"

#include "controls/edits/combobox.h"
#include "controls/controlstyle.h"
#include "controls/panels/groupbox.h"
#include "controls/buttons/textbttn.h"
#include "controls/widgethelpers.h"
#include "foundation/codepage.h"
#include "foundation/textfile.h"
#include "foundation/translate.h"
#include "layout/layoutpresets.h"
#include "layout/scorepresets.h"

#include <QListWidget>

#include <exception>
#include <map>

namespace {

constexpr uint32_t LayoutGroupBorder = 9739680;
constexpr size_t ShownValueLength = 12;

// A key line split at its "=": the key without the indent and the value.
std::pair<std::string, std::string> KeyAndValue(const std::string &line)
{
    const size_t equals = line.find('=');
    const size_t start = line.find_first_not_of(' ');
    if (equals == std::string::npos || start == std::string::npos || start >= equals)
        return {};
    return {line.substr(start, equals - start), line.substr(equals + 1)};
}

std::string ShownValue(const std::string &value)
{
    return value.size() > ShownValueLength ? value.substr(0, ShownValueLength) + ".." : value;
}

// The System values of the first staff, to stand in for the preset's where it sets none.
TLayoutSystemValues SystemOf(const TPresetTrackValues &t)
{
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

std::vector<std::string> LinesOf(const TPresetLayout &layout)
{
    return PresetKeyLines(layout.Section, layout.FirstTrack, layout.Page);
}

// The lines of preset n as the file holds them, between its header and its
// end mark (or the file's end).
std::vector<std::string> PresetFileLines(TLayoutPresetFile &presets, int n)
{
    const TLayoutPresetIndex index = presets.IndexLayoutPresets();
    if (n < 0 || n >= int(index.Starts.size()) || index.Starts[size_t(n)] < 0)
        return {};
    const std::vector<std::string> file = ReadTextLines(presets.Path());
    const int end = n < int(index.Ends.size()) && index.Ends[size_t(n)] >= 0 ? index.Ends[size_t(n)] : int(file.size());
    std::vector<std::string> lines;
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
    OKBtn = new TC2_TextBttn(this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setGeometry(286, 7, 80, 25);
    OKBtn->SetDefault(true);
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
    connect(LayoutComboBox, &TC2_ComboBox::OnChange, this, &TChangeLayoutDlg::LayoutComboBoxChange);
    connect(HelpBtn, &QPushButton::clicked, this, [] { ShowHelpPage("?3.3.15,a3,a3.3"); });
    ScaleForm(this, FontScale(font()));
}

void TChangeLayoutDlg::Setup(const TScoreData &target, TLayoutPresetFile &presets)
{
    target_ = &target;
    presets_ = &presets;
    std::vector<std::string> names;
    presets.ListLayoutPresets(names);
    {
        const QSignalBlocker block(LayoutComboBox);
        LayoutComboBox->SetItems(names);
        LayoutComboBox->SetItemIndex(names.empty() ? -1 : 0);
    }
    LayoutComboBoxChange();
}

void TChangeLayoutDlg::LayoutComboBoxChange()
{
    LayoutDataCheckList->clear();
    lines_.clear();
    const int n = LayoutComboBox->ItemIndex();
    if (n < 0 || !target_ || !presets_)
        return;
    // The preset's own lines over the arrangement's layout: a key it leaves
    // out is no change, and reading it leaves the program's settings alone.
    const TPresetLayout current = PresetLayoutOf(*target_);
    const TPresetLayout preset = LayoutWithLines(*target_, PresetFileLines(*presets_, n));
    std::map<std::string, std::string> now;
    for (const std::string &line : LinesOf(current))
        now.insert(KeyAndValue(line));
    const std::string on = TranslateE(6393), off = TranslateE(6394);
    const auto shown = [&](const std::string &value) {
        return value == "True" ? on : value == "False" ? off : ShownValue(value);
    };
    for (const std::string &line : LinesOf(preset)) {
        const auto [key, value] = KeyAndValue(line);
        const auto found = now.find(key);
        if (key.empty() || (found != now.end() && found->second == value))
            continue;
        const std::string before = found != now.end() ? shown(found->second) : std::string();
        auto *item = new QListWidgetItem(ToQString(key + ": " + before + " -> " + shown(value)), LayoutDataCheckList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
        lines_.push_back(line);
    }
}

std::vector<std::string> TChangeLayoutDlg::CheckedLines() const
{
    std::vector<std::string> lines;
    for (int i = 0; i < LayoutDataCheckList->count() && i < int(lines_.size()); ++i)
        if (LayoutDataCheckList->item(i)->checkState() == Qt::Checked)
            lines.push_back(lines_[size_t(i)]);
    return lines;
}

TPresetLayout LayoutWithLines(const TScoreData &score, const std::vector<std::string> &lines)
{
    TPresetLayout layout = PresetLayoutOf(score);
    TLayoutSystemValues record = layout.FirstTrack ? SystemOf(*layout.FirstTrack) : TLayoutSystemValues{};
    TPresetFont lyric1 = layout.Section.SL[1];
    int32_t factor = layout.Section.SLFactor[1];
    for (const std::string &line : lines) {
        try {
            TLayoutPresetFile::ApplyLayoutLine(line, layout, lyric1, factor, record);
        } catch (const std::exception &) {
            // A value that cannot be taken leaves the field as it was.
        }
    }
    layout.Section.SL[1] = lyric1;
    layout.Section.SLFactor[1] = factor;
    if (layout.FirstTrack)
        PutSystem(record, *layout.FirstTrack);
    return layout;
}
