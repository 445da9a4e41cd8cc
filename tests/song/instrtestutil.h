#pragma once
// Shared set-up of the instrument library tests: a clean process-wide state,
// the file-format state of a current binary file, and byte helpers.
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
        ResetFileFormatState();
        SetFileFormat(4);
        ReadVersionTable.table = WriteVersionTable;
        ReadVersionTable.headerType = 4;
        NewerLibraryMessage = [](const std::string &, const std::string &) {};
    }
};

// Bytes written by a writer body, and a reader over them.
inline std::vector<uint8_t> WriteBytes(const std::function<void(ValueWriter &)> &body)
{
    TMemoryStream stream;
    {
        ValueWriter writer(stream);
        body(writer);
        writer.Flush();
    }
    return stream.Bytes();
}

template <class Result> Result ReadBytes(const std::vector<uint8_t> &bytes, const std::function<Result(ValueReader &)> &body)
{
    TMemoryStream stream(bytes);
    ValueReader reader(stream);
    return body(reader);
}
