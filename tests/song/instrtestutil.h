#pragma once
// Shared set-up of the instrument library tests: a clean process-wide state
// and byte helpers.
#include "foundation/stream.h"
#include "foundation/woxlist.h"
#include "song/instruments/instrlib.h"
#include "song/instruments/instrlibfiles.h"
#include "song/instruments/metalib.h"
#include "song/instruments/midisetup.h"

#include <QTemporaryDir>

#include <functional>
#include <string>
#include <vector>

// Resets the process-wide objects of the library before and after a test.
class InstrStateGuard {
public:
    InstrStateGuard() { Reset(); }
    ~InstrStateGuard() { Reset(); }
    static void Reset()
    {
        InstrLib.reset();
        ThruInstrument.reset();
        MetronomeSetup.reset();
        MidiSyncSetup.reset();
        CurrentOutDeviceName = DefaultOutDeviceName;
        CurrentInDeviceName = DefaultInDeviceName;
    }
};

// Bytes written by a writer body, and a reader over them; the current layout
// unless a format is given.
inline std::vector<uint8_t> WriteBytes(const std::function<void(ValueWriter &)> &body, const TFileFormat &format = {})
{
    TMemoryStream stream;
    {
        ValueWriter writer(stream, format);
        body(writer);
        writer.Flush();
    }
    return stream.Bytes();
}

template <class Result>
Result ReadBytes(const std::vector<uint8_t> &bytes, const std::function<Result(ValueReader &)> &body,
                 const TFileFormat &format = {})
{
    TMemoryStream stream(bytes);
    ValueReader reader(stream, format);
    return body(reader);
}
