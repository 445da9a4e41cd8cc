// The start form filled from 100 recent files and drawn, and the open dialog
// listing, sorting and drawing a folder of 5,000 song files: each under 100 ms.
#include "foundation/globals.h"
#include "foundation/recentfiles.h"
#include "shell/dialogs/auswahlform.h"
#include "shell/dialogs/loaddlg.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

void BM_StartFormWith100RecentFiles(benchmark::State &state)
{
    // The form reads the global history, so the real list is set aside here and must be put back
    // after the loop.
    std::unique_ptr<TFileList> saved = std::move(FileHistory);
    FileHistory = std::make_unique<TFileList>();
    for (int i = 0; i < 100; ++i)
        FileHistory->AddToTop("/home/user/Documents/sonavia/Songs/song" + std::to_string(i) + ".tsn");
    QImage picture(1300, 800, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // Built anew in each iteration, so creating and destroying the form count towards the time
        // as well as filling and drawing it.
        TAuswahlForm form(nullptr);
        form.resize(picture.size());
        form.FillLists();
        // Set after FillLists, so that the search meets a list that is already filled.
        form.LastFileListBox->SetSearchText(QStringLiteral("SON"));
        form.render(&picture);
        benchmark::DoNotOptimize(picture.constBits());
    }
    FileHistory = std::move(saved);
}
BENCHMARK(BM_StartFormWith100RecentFiles)->Unit(benchmark::kMillisecond);

void BM_OpenDialogOn5000Files(benchmark::State &state)
{
    // Declared before the dialog, so the folder and its files are removed only after the dialog is
    // gone.
    QTemporaryDir folder;
    for (int i = 0; i < 5000; ++i) {
        // Every third file, starting with song0, is a .mid: 1,667 of them beside 3,333 .tsn files.
        QFile file(folder.path() + QStringLiteral("/song%1.%2").arg(i).arg(i % 3 ? "tsn" : "mid"));
        if (file.open(QIODevice::WriteOnly))
            file.write("x");
    }
    // Made once outside the loop, unlike the start form above, so only listing, sorting and
    // drawing are timed.
    TLoadDlg dialog;
    dialog.resize(990, 565);
    QImage picture(dialog.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        dialog.ListFolder(folder.path());
        dialog.SetSort(2, true);
        dialog.render(&picture);
        benchmark::DoNotOptimize(picture.constBits());
    }
}
BENCHMARK(BM_OpenDialogOn5000Files)->Unit(benchmark::kMillisecond);

}  // namespace
