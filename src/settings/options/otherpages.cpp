#include "settings/options/otherpages.h"

#include "settings/options/optionspage.h"

TOptionsPage *CreateOtherOptionsPage(int id, QWidget *parent, TOptionsWork &work)
{
    (void)id, (void)parent, (void)work;
    return nullptr;
}
