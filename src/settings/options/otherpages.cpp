/*
 * Turns a page id into a newly constructed options page, handing it the parent widget and the
 * shared working copies. Construction is all that happens here: InitPage and LoadFromWork remain
 * for the caller, which also has to handle the null result.
 */
#include "settings/options/otherpages.h"

#include "settings/options/optionsdrummappage.h"
#include "settings/options/optionsgraphicspage.h"
#include "settings/options/optionsgridpage.h"
#include "settings/options/optionshelplinepage.h"
#include "settings/options/optionskaraokepage.h"
#include "settings/options/optionspage.h"
#include "settings/options/optionsstaffpage.h"

TOptionsPage *CreateOtherOptionsPage(int id, QWidget *parent, TOptionsWork &work)
{
    switch (id) {
    case 11: return new TOption_Karaoke_Frame(parent, work);
    case 12: return new TOption_Grid_Frame(parent, work);
    case 24: return new TOption_NotenSystem_Frame(parent, work);
    case 28: return new TOption_DrumMap_Frame(parent, work);
    case 30: return new TOption_GlobalGrafik_Frame(parent, work);
    case 31: return new TOption_HelpLine_Frame(parent, work);
    default: return nullptr;
    }
}
