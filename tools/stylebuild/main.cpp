// stylebuild <stylelist.txt> <output folder>: writes the shipped styles from
// their tables into <output folder>/<directory>/<stem>.sty and the list of
// them, relative to that folder, into <output folder>/Styles.ini.
#include "stylebuilder.h"

#include "foundation/stream.h"
#include "foundation/textfile.h"
#include "styles/model/stylefiles.h"

#include <QDir>

#include <cstdio>
#include <exception>
#include <string>

namespace {

// Commit comes last, so an exception from Write leaves the stream uncommitted.
void WriteBytes(const std::string &path, const std::vector<uint8_t> &bytes)
{
    TFileStream stream(path, TFileStream::Create);
    stream.Write(bytes.data(), bytes.size());
    stream.Commit();
}

} // namespace

int main(int argc, char **argv)
{
    // Wrong usage exits with 2, a failed build with 1.
    if (argc != 3) {
        std::fprintf(stderr, "usage: stylebuild <stylelist.txt> <output folder>\n");
        return 2;
    }
    try {
        const std::string list = argv[1];
        const std::string out = std::string(argv[2]) + "/";
        // The list is read here for its folders and once more inside BuildShippedStyles, because a
        // built style keeps its directory but not the folder's shown name.
        const std::vector<TShippedFolder> folders = ReadStyleList(list);
        // All tables are read before the first file is written, so an error in a table stops the
        // run with the output folder untouched.
        std::vector<TShippedStyle> styles = BuildShippedStyles(list);
        for (TShippedStyle &style : styles) {
            const std::string folder = out + style.Directory;
            if (!QDir().mkpath(QString::fromStdString(folder)))
                throw std::runtime_error(folder + ": cannot be made");
            WriteBytes(folder + "/" + style.Stem + ".sty", StyleFileBytes(*style.Style));
        }
        // Written after the styles, so a style that fails to be written also keeps the list from
        // being written.
        WriteTextLines(out + StyleDirFileName, ShippedStyleListLines(folders, styles));
        std::printf("%s: %zu styles\n", argv[2], styles.size());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "stylebuild: %s\n", e.what());
        return 1;
    }
    return 0;
}
