/*
 * Keeps the band editor's state behind an impl pointer: the owner, the song and a page number.
 * SetSong stores the pointer that Song returns and on which PageCount depends, 1 with a song and 0
 * without. Zoom and PageHeightUnits answer with constants, and SetBoundsAndZoom passes its
 * rectangle straight to setGeometry.
 */
#include "styles/bandeditor.h"

struct TBandEditor::TImpl {
    TBandEditorOwner &owner;
    // Borrowed: the destructor deletes the impl but not the song. Null means that no song is set.
    TTapeSong *song = nullptr;
    int currentPage = 1;
};

TBandEditor::TBandEditor(QWidget *parent, TBandEditorOwner &owner) : QWidget(parent), impl_(new TImpl{owner}) {}
TBandEditor::~TBandEditor() { delete impl_; }

void TBandEditor::SetSong(TTapeSong *song, int) { impl_->song = song; }
TTapeSong *TBandEditor::Song() const { return impl_->song; }
void TBandEditor::SetBoundsAndZoom(int left, int top, int width, int height) { setGeometry(left, top, width, height); }
void TBandEditor::Rebuild() {}
void TBandEditor::Relayout() {}
void TBandEditor::SetTranspose(int) {}
int TBandEditor::PageCount() const { return impl_->song ? 1 : 0; }
int TBandEditor::CurrentPage() const { return impl_->currentPage; }
void TBandEditor::NextPage() {}
void TBandEditor::PreviousPage() {}
void TBandEditor::ShowPage(int) {}
double TBandEditor::PageHeightUnits() const { return 0; }
double TBandEditor::Zoom() const { return 1; }
void TBandEditor::SetScrollTop(double) {}
void TBandEditor::FollowPosition(int32_t) {}
void TBandEditor::CommitChord() {}
bool TBandEditor::IsEditing() const { return false; }
int32_t TBandEditor::SelectedBandBar() const { return -1; }
bool TBandEditor::SelectedRange(int32_t &, int32_t &) const { return false; }
void TBandEditor::SetIntro(bool) {}
void TBandEditor::SetSectionStart(bool) {}
void TBandEditor::SetRepeatBegin(bool) {}
void TBandEditor::SetRepeatEnd(bool) {}
void TBandEditor::SetFirstEnding(bool) {}
void TBandEditor::SetCoda(bool) {}
void TBandEditor::SetEnd(bool) {}
void TBandEditor::SetAlCoda(bool) {}
