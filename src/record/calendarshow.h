#pragma once
#include <QDialog>

struct AppContext;
class QCalendarWidget;
class QLabel;
class QToolButton;

// A pair of arrow buttons stepping a value back (DownClick) or forward (UpClick).
class SpinButton : public QWidget {
    Q_OBJECT
public:
    explicit SpinButton(const QString& backHint, const QString& forwardHint, QWidget* parent = nullptr);
    QToolButton* downButton() const { return down_; }
    QToolButton* upButton() const { return up_; }

signals:
    void DownClick();
    void UpClick();

private:
    QToolButton* down_ = nullptr;
    QToolButton* up_ = nullptr;
};

// A month calendar that hands the chosen date back as "yyyy-mm-dd"; it changes no data.
class TfmCalendarShow : public QDialog {
    Q_OBJECT
public:
    explicit TfmCalendarShow(AppContext& context, QWidget* parent = nullptr);

    // The calendar's current date, e.g. "2024-03-07".
    QString GetDate() const;

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void FormShow();
    void Calendar1Change();
    void Calendar1DblClick();
    void SpinButton1DownClick();
    void SpinButton1UpClick();
    void SpinButton2DownClick();
    void SpinButton2UpClick();

private:
    void step(int months, int years);
    void showChosenDate();

    QCalendarWidget* Calendar1 = nullptr;
    SpinButton* SpinButton1 = nullptr;
    SpinButton* SpinButton2 = nullptr;
    QLabel* Panel2 = nullptr;
    QLabel* Panel3 = nullptr;
    QLabel* Panel4 = nullptr;
};
