/*
 * Builds the about dialog: centred labels, a 96-pixel icon and a close button, laid out in one
 * column at a fixed 420 by 380 size. The label texts are filled in by FormShow, which runs on each
 * program-initiated show. FormShow also starts the borrowed MIDI player looping FileMusic, but
 * only when IsMusic is set, a player was given and the file exists. The player is never owned here
 * and may be null. Both done() and the destructor stop it, so the tune ends with the window.
 */
#include "app/aboutwindow.h"

#include "core/version.h"
#include "platform/midiplayer.h"
#include "widgets/icons.h"

#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TfmAboutBx::TfmAboutBx(platform::MidiPlayer* player, QWidget* parent) : QDialog(parent), MediaPlayer1(player)
{
    setObjectName(QStringLiteral("fmAboutBx"));
    setWindowTitle(QStringLiteral("О программе"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Makes a centred child label whose point size is scale percent of the default. For example,
    // 220 turns a 9-point font into 19.8 points. As a child of the dialog, each label is deleted
    // with it.
    auto label = [this](const char* name, int scale, bool bold) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        l->setAlignment(Qt::AlignCenter);
        QFont font = l->font();
        font.setPointSizeF(font.pointSizeF() * scale / 100.0);
        font.setBold(bold);
        l->setFont(font);
        return l;
    };
    lbTitle1 = label("lbTitle1", 220, true);
    lbTitle2 = label("lbTitle2", 130, false);
    Image1 = label("Image1", 100, false);
    Image1->setPixmap(widgets::commandIcon(QStringLiteral("about")).pixmap(96, 96));
    lbText2 = label("lbText2", 100, false);
    lbText2->setWordWrap(true);
    lbText1 = label("lbText1", 100, true);
    auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &TfmAboutBx::accept);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 14);
    layout->addWidget(lbTitle1);
    layout->addWidget(lbTitle2);
    layout->addSpacing(8);
    layout->addWidget(Image1);
    layout->addSpacing(8);
    layout->addWidget(lbText2);
    layout->addWidget(lbText1);
    layout->addSpacing(8);
    layout->addWidget(close, 0, Qt::AlignHCenter);
    setFixedSize(420, 380);
}

// Stopping here as well covers a dialog that is destroyed without ever passing through done().
TfmAboutBx::~TfmAboutBx()
{
    if (MediaPlayer1)
        MediaPlayer1->stop();
}

void TfmAboutBx::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when the window is restored
    // from minimised. Skipping them keeps the tune from restarting and the labels from being
    // refilled.
    if (!event->spontaneous())
        FormShow();
}

void TfmAboutBx::FormShow()
{
    lbTitle1->setText(QStringLiteral("Тарволен"));
    lbTitle2->setText(QStringLiteral("База данных пациентов"));
    lbText2->setText(QStringLiteral("Картотека пациентов, дневник визитов, графики, отчёты и справочники врача"));
    lbText1->setText(QStringLiteral("Версия ") + QString::fromLatin1(core::kVersionText));
    // Checking that the file exists makes a missing tune a silent no-op instead of a call to the
    // player.
    if (IsMusic && MediaPlayer1 && QFileInfo(FileMusic).isFile())
        MediaPlayer1->playLooped(FileMusic);  // no sound device: silence, nothing to say
}

// Accept, reject and the title-bar close all end up in done(), so the tune stops however the
// dialog is closed, before the base class hides it.
void TfmAboutBx::done(int result)
{
    if (MediaPlayer1)
        MediaPlayer1->stop();
    QDialog::done(result);
}
