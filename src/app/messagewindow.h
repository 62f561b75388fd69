#pragma once
#include <QDialog>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

// The pop-up that says what the program is busy with: no caption or frame, centred, the
// hourglass over it. Long work shows its progress and may offer to stop it.
class TfmMessage : public QDialog {
    Q_OBJECT
public:
    explicit TfmMessage(QWidget* parent = nullptr);
    ~TfmMessage() override;

    // Sets the text, shows the window without waiting and paints it at once.
    void ShowMess(const QString& text);
    // 0..1000; the bar appears with the first call.
    void setProgress(int permille);
    // Offers "Прервать", which calls `stop`.
    void offerStop(std::function<void()> stop);

    QLabel* Label1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* btnStop = nullptr;

protected:
    void reject() override {}  // Esc does not hide the work in progress

private:
    std::function<void()> stop_;
};
