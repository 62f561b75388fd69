/*
 * Builds the frameless, application-modal busy pop-up and its three calls. ShowMess sets the text,
 * centres the window on its parent's screen (or the primary one), shows it and lets pending paint
 * events run, so the text is visible before the caller's long work blocks the event loop.
 * setProgress reveals the bar only when first used. offerStop keeps a callback that "Прервать"
 * runs.
 */
#include "app/messagewindow.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TfmMessage::TfmMessage(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("fmMessage"));
    // Application-modal, so the other windows take no input while the work runs.
    setWindowModality(Qt::ApplicationModal);
    setCursor(Qt::WaitCursor);
    setFixedSize(420, 130);
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    auto* layout = new QVBoxLayout(frame);
    Label1 = new QLabel(QStringLiteral("Сообщение"), frame);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    QFont big = Label1->font();
    big.setPointSizeF(big.pointSizeF() * 1.2);
    big.setBold(true);
    Label1->setFont(big);
    ProgressBar1 = new QProgressBar(frame);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 1000);
    ProgressBar1->setFormat(QStringLiteral("%p%"));
    ProgressBar1->hide();
    btnStop = new QPushButton(QStringLiteral("Прервать"), frame);
    btnStop->setObjectName(QStringLiteral("btnStop"));
    // The button keeps an arrow cursor under the hourglass the dialog sets for itself.
    btnStop->setCursor(Qt::ArrowCursor);
    btnStop->hide();
    connect(btnStop, &QPushButton::clicked, this, [this] {
        // Disabled before the callback runs, so a second click while stopping cannot call it
        // again; only offerStop enables it anew.
        btnStop->setEnabled(false);
        if (stop_)
            stop_();
    });
    layout->addWidget(Label1, 1);
    layout->addWidget(ProgressBar1);
    layout->addWidget(btnStop, 0, Qt::AlignHCenter);
}

TfmMessage::~TfmMessage() = default;

void TfmMessage::ShowMess(const QString& text)
{
    Label1->setText(text);
    // Centres on the available area: with a centre of (960,540) and this 420×130 window's rect
    // centre (209,64), the window moves to (751,476).
    if (const QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    raise();
    repaint();
    // User input is excluded, so a click cannot reach another part of the program in the middle of
    // the caller's work.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfmMessage::setProgress(int permille)
{
    ProgressBar1->show();
    ProgressBar1->setValue(permille);
}

void TfmMessage::offerStop(std::function<void()> stop)
{
    stop_ = std::move(stop);
    // An empty function hides the button, which withdraws the offer.
    btnStop->setVisible(bool(stop_));
    btnStop->setEnabled(true);
}
