#pragma once
#include <QDialog>

class QLabel;
namespace platform {
class MidiPlayer;
}

// "О программе": name, version, a picture and the tune, which plays until the window closes.
class TfmAboutBx : public QDialog {
    Q_OBJECT
public:
    // `player` may be null: no tune then.
    explicit TfmAboutBx(platform::MidiPlayer* player, QWidget* parent = nullptr);
    ~TfmAboutBx() override;

    QString FileMusic;
    bool IsMusic = false;

    QLabel* lbTitle1 = nullptr;
    QLabel* lbTitle2 = nullptr;
    QLabel* lbText2 = nullptr;
    QLabel* lbText1 = nullptr;
    QLabel* Image1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void FormShow();

    platform::MidiPlayer* MediaPlayer1 = nullptr;
};
