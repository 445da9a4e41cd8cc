/*
 * Carries edited settings from a working copy back into a store, saves them and tells the rest of
 * the program which ids changed. CommitProgramSettings wraps CommitSettings for the program's own
 * store and adds the message for a failed write.
 */
#include "settings/settingscommit.h"

#include "controls/dialogs/messagedlg.h"
#include "foundation/codepage.h"
#include "foundation/configfile.h"
#include "foundation/globals.h"
#include "foundation/settingschange.h"
#include "foundation/settingsids.h"
#include "foundation/translate.h"
#include "layout/spacingtables.h"

#include <QString>

#include <exception>

namespace {

constexpr int32_t CommitCaption = 12150;
constexpr int32_t CannotSaveText = 1219;
// The spacing style and the user table's widths and lengths.
constexpr int32_t FirstSpacingId = 2500;
constexpr int32_t LastSpacingId = 2605;

// The process-wide tables as the store now chooses them.
void FollowSpacingSettings(TConfigFile &store)
{
    // A store without a style counts as standard, while a stored number outside the known styles
    // falls back to narrow.
    const int32_t style = store.GetInteger(FirstSpacingId, ssStandard);
    SetSpacingStyle(style >= ssNarrow && style <= ssUser ? style : ssNarrow, &store);
}

}  // namespace

std::unique_ptr<TConfigFile> WorkingSettingsCopy(const TConfigFile &store)
{
    auto copy = std::make_unique<TConfigFile>(store.Path(), store.Version());
    copy->TakeItems(store);
    return copy;
}

TSettingsCommit CommitSettings(TConfigFile &store, const TConfigFile &working)
{
    TSettingsCommit result;
    result.Changed = store.TakeItems(working);
    if (result.Changed.empty())
        return result;
    // The error is kept as text and not passed on, so the steps below still run after a failed
    // write.
    try {
        store.Save();
    } catch (const std::exception &error) {
        result.WriteError = error.what();
    }
    TSettingsChange change{result.Changed};
    // The tables must follow before Publish, so that listeners which lay out again already measure
    // with the new spacing.
    if (change.HasAny(FirstSpacingId, LastSpacingId))
        FollowSpacingSettings(store);
    SettingsChanges().Publish(change);
    return result;
}

std::vector<int32_t> CommitProgramSettings(QWidget *owner, const TConfigFile &working)
{
    if (!SettingsFile)
        return {};
    const TSettingsCommit result = CommitSettings(*SettingsFile, working);
    if (!result.WriteError.empty()) {
        // Passing both texts in one arg call keeps a percent sign in the path from being taken as
        // a placeholder.
        const QString text = ToQString(TranslateE(CannotSaveText))
                                 .arg(ToQString(SettingsFile->Path()), ToQString(result.WriteError));
        ShowMessageBox(owner, TranslateE(CommitCaption), FromQString(text), 0);
    }
    return result.Changed;
}
