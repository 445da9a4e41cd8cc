/*
 * Builds and refreshes the status bar line that reports a synthesizer without sound. Show stores
 * the outputs tried, creates the widgets once and sets the text; SetText can later swap the
 * wording between the idle and the playing case using the same stored outputs. PlaysWithoutSound
 * needs that stored text and the built line as well, so it answers false until Show has run with a
 * text that is not empty.
 */
#include "shell/main/soundnotice.h"

#include "controls/buttons/textbttn.h"
#include "foundation/codepage.h"
#include "foundation/translate.h"
#include "platform/midi/midiapi.h"
#include "platform/midi/midiengine.h"
#include "platform/midi/synthport.h"
#include "shell/main/menuaccel.h"
#include "shell/main/programsession.h"
#include "song/instruments/instrlib.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>

#include <algorithm>
#include <utility>

namespace {

constexpr int32_t SilentSynthText = 12977;
constexpr int32_t SoundSetupText = 16302;
constexpr int32_t SoundlessPlayText = 16303;

// A one-line text that ends in an ellipsis where it is cut; the tool tip
// and the accessible name hold it whole.
class TNoticeLabel : public QLabel {
public:
    explicit TNoticeLabel(QWidget *parent) : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);
        setMinimumWidth(0);
        // The ignored width keeps a long text from forcing the window wider; the layout decides
        // the width and Fit cuts the text to it.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    void SetWholeText(const QString &text)
    {
        // The full text is kept apart from the label's own, so a wider label can show again what a
        // narrow one had cut.
        whole_ = text;
        setToolTip(text);
        setAccessibleName(text);
        Fit();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        Fit();
    }

private:
    void Fit() { setText(fontMetrics().elidedText(whole_, Qt::ElideRight, std::max(0, contentsRect().width()))); }
    QString whole_;
};

} // namespace

TSoundNotice::TSoundNotice(QMainWindow &window, TProgramSession &session, std::function<void()> openSetup,
                           std::function<QString()> takenLetters)
    : window_(window), session_(session), openSetup_(std::move(openSetup)), takenLetters_(std::move(takenLetters))
{
}

void TSoundNotice::Show(const std::string &outputsTried)
{
    outputsTried_ = outputsTried;
    if (!notice_) {
        // Qt parents own these widgets, so the plain pointers are never deleted here.
        notice_ = new QWidget(&window_);
        notice_->setObjectName(QStringLiteral("SoundNotice"));
        text_ = new TNoticeLabel(notice_);
        text_->setObjectName(QStringLiteral("SoundNoticeText"));
        auto *button = new TC2_TextBttn(notice_);
        button->setObjectName(QStringLiteral("SoundNoticeSetup"));
        QObject::connect(button, &TC2_BitBttn::OnClick, notice_, [this] { openSetup_(); });
        button_ = button;
        auto *row = new QHBoxLayout(notice_);
        row->setContentsMargins(6, 2, 6, 2);
        row->addWidget(text_, 1);
        row->addWidget(button_);
        window_.statusBar()->addWidget(notice_, 1);
        window_.statusBar()->setSizeGripEnabled(false);
    }
    SetText(false);
    window_.statusBar()->show();
    notice_->show();
}

void TSoundNotice::SetText(bool playing)
{
    if (!notice_)
        return;
    const std::string text = TranslateE(playing ? SoundlessPlayText : SilentSynthText) + " (" + outputsTried_ + ")";
    // The cast holds because Show is the one place that sets text_, and it makes a TNoticeLabel.
    static_cast<TNoticeLabel *>(text_)->SetWholeText(ToQString(text));
    // One letter reaches one control in the window: the button takes one the
    // menu bar and the window's shortcuts leave.
    const QString caption = WithoutAccelerators(ToQString(TranslateE(SoundSetupText)));
    button_->SetCaption(FromQString(WithAccelerators({caption}, takenLetters_ ? takenLetters_() : QString()).front()));
    const QFontMetrics metrics(button_->font());
    // The ampersand marks the accelerator and is not drawn as a letter, so it is left out of the
    // measured width.
    button_->setFixedSize(metrics.horizontalAdvance(ToQString(button_->Caption()).remove(QLatin1Char('&'))) + 24,
                          metrics.height() + 10);
}

bool TSoundNotice::PlaysWithoutSound() const
{
    TMidiEngine *engine = MidiEngine();
    const TInstrLib *library = session_.Library();
    if (outputsTried_.empty() || !notice_ || !engine || engine->SynthPort().HasAudio() || !library)
        return false;
    const TOutDevice *device = library->CurrentOutDevice();
    // A silent synthesizer matters only when the library's current device plays through its port.
    return device && device->DevPort == engine->SynthPortNumber();
}
