#pragma once
// What the band panel takes from the program: the style folders, the style
// it loads and generates with, the instrument library, and the program's one
// band tool window. The program fills it once and hands it to every band
// panel it makes. GUI thread only.
#include "styles/model/stylefiles.h"
#include "styles/windows/stylemaker.h"

#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

class QWidget;
class TBandToolDlg;
class TInstrLib;

struct TBandServices {
    // The program's style folders (Styles.ini); null or empty: no styles.
    std::unique_ptr<TStyleDirList> *StyleDirs = nullptr;
    // The program's current style, which the panel loads and generates with.
    std::unique_ptr<TStyleObject> *CurrentStyle = nullptr;
    // The window the tool window stays above (the main window).
    QWidget *ToolOwner = nullptr;
    // The program's band tool window while it is open.
    QPointer<TBandToolDlg> ToolWindow;
    // The instrument library the style's instruments are chosen from (none: null).
    std::function<const TInstrLib *()> Library;
    // What the style maker takes of the program; empty: no style maker.
    std::function<TStyleMakerServices()> StyleMakerServices;
    // The band panels made with these services, while they live.
    std::vector<QPointer<QWidget>> Panels;
    // The fingerprints of the tracks generations wrote in this session
    // (TrackPartsFingerprint): a generation over them asks nothing.
    std::set<uint64_t> GeneratedTracks;
};

// Every band panel of the services fills its style folders and list again
// from the program's lists (after the style manager changed them).
void RefreshBandPanels(TBandServices &services);
