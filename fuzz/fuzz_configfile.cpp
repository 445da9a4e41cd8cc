// Loads a settings store from arbitrary bytes, then saves and reloads what was read.
#include "foundation/configfile.h"
#include "foundation/errors.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TMemoryStream stream(data, size);
    TConfigFile store("unused.cfd", 998);
    try {
        store.LoadFrom(stream);
    } catch (const SonaviaError &) {
    }
    // Whatever was read must write out and read back to the same items.
    TMemoryStream out;
    {
        ValueWriter writer(out);
        for (int i = 0; i < store.Count(); ++i)
            store.Item(i)->WriteTo(writer);
    }
    out.Seek(0);
    ValueReader reader(out);
    for (int i = 0; i < store.Count(); ++i) {
        auto item = TConfigBase::CreateFromReader(reader);
        if (!item || item->Kind != store.Item(i)->Kind || item->Id != store.Item(i)->Id)
            __builtin_trap();
    }
    return 0;
}
