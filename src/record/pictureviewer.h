#pragma once
#include <QDialog>

struct AppContext;
class PictureArea;
class QLabel;
class QPlainTextEdit;
class QSpinBox;
class QTableView;
class QToolButton;
class TfmShow;

// Pages through the patient's diary records showing each one's picture (zoom, move, save) or
// its text. Made once at start-up; it changes no data.
class TfmShowPic : public QDialog {
    Q_OBJECT
public:
    TfmShowPic(AppContext& context, TfmShow& textView, QWidget* parent = nullptr);

    QTableView* DBGridEh1 = nullptr;
    QWidget* Panel1 = nullptr;
    PictureArea* Image1 = nullptr;
    QPlainTextEdit* dbmDiary2 = nullptr;
    QLabel* StatusBar1 = nullptr;
    QToolButton* tbtnShowPic = nullptr;
    QToolButton* tbtnSaveFile = nullptr;
    QToolButton* tbtnLargerPic = nullptr;
    QToolButton* tbtnSmallerPic = nullptr;
    QToolButton* tbtnOptimalPic = nullptr;
    QToolButton* tbtnLeft = nullptr;
    QToolButton* tbtnRight = nullptr;
    QToolButton* tbtnUp = nullptr;
    QToolButton* tbtnDown = nullptr;
    QSpinBox* SpinEdit1 = nullptr;
    QToolButton* tbtnExit = nullptr;

    int cnt = 0;  // numbers the saved pictures of this run

public slots:
    void tbtnShowPicClick();
    void tbtnSaveFileClick();
    void tbtnLargerPicClick();
    void tbtnSmallerPicClick();
    void tbtnOptimalPicClick();
    void tbtnLeftClick();
    void tbtnRightClick();
    void tbtnUpClick();
    void tbtnDownClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showCurrentRecord();
    void setPictureTools(bool on);
    void showPicture(const QImage& image);
    void clearPicture();
    void resizeArea(int delta);
    void moveArea(int dx, int dy);
    QString documentsFolder() const;
    bool hasRecord() const;
    QToolButton* tool(const char* name, const QString& hint, const char* icon, void (TfmShowPic::*handler)());

    AppContext& ctx_;
    TfmShow& textView_;
    bool optimal_ = true;  // the area follows its panel until zoomed or moved
};
