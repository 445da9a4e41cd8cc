/*
 * Gives a missing data file its first content by copying the file of the same name from the
 * program folder, reading it whole before the target is created.
 */
#include "notation/shippedfiles.h"

#include "foundation/globals.h"
#include "foundation/stream.h"

#include <QFileInfo>

#include <vector>

bool CopyShippedFile(const std::string &fileName)
{
    const QFileInfo target(QString::fromLocal8Bit(fileName));
    if (target.exists())
        return true;
    if (ProgramFolder.empty())
        return false;
    const std::string shipped = ProgramFolder + target.fileName().toLocal8Bit().toStdString();
    if (!QFileInfo::exists(QString::fromLocal8Bit(shipped)))
        return false;
    TFileStream in(shipped, TFileStream::OpenRead);
    std::vector<uint8_t> bytes(size_t(in.Size()));
    // A short read ends here, before the target exists, so it leaves no partial copy behind.
    if (in.Read(bytes.data(), bytes.size()) != bytes.size())
        return false;
    TFileStream out(fileName, TFileStream::Create);
    out.Write(bytes.data(), bytes.size());
    out.Commit();
    return true;
}
