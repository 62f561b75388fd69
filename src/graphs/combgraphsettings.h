#pragma once
#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;
class TfmCombGraph;

// The chart window's settings: 3D view, margins, grids, axis fonts, value labels and the canvas
// size. Every change shows on the chart at once, except value labels and canvas size, which
// wait for "Further". It lives as long as the chart window's showing, so its fields keep their
// values between openings.
class TfmCombGrafCfg : public QDialog {
    Q_OBJECT
public:
    explicit TfmCombGrafCfg(TfmCombGraph& graph, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void FormShow();
    void cbxGridClick();
    void seMarginChange();
    void cbxAxYzeroClick();
    void view3DChange();
    void sedFontSizeXChange();
    void sedFontSizeYChange();
    void btnOKClick();

private:
    QSpinBox* addSpin(const char* name, const QString& caption, int min, int max, int value, void (TfmCombGrafCfg::*slot)(),
                      QLabel** label = nullptr);
    QCheckBox* addCheck(const char* name, const QString& caption, bool checked, void (TfmCombGrafCfg::*slot)());
    void updateEnabled();

    TfmCombGraph& graph_;
    bool loading_ = false;
    class QGridLayout* grid_ = nullptr;  // the group the next field goes into

    QCheckBox* cbxGridX = nullptr;
    QCheckBox* cbxGridY = nullptr;
    QCheckBox* cbxMarks = nullptr;
    QSpinBox* seTop = nullptr;
    QSpinBox* seBottom = nullptr;
    QSpinBox* seRight = nullptr;
    QSpinBox* seLeft = nullptr;
    QCheckBox* cbxAxYzero = nullptr;
    QCheckBox* cbx3D = nullptr;
    QCheckBox* cbxOrtogonal = nullptr;
    QSpinBox* sedAngle = nullptr;
    QSpinBox* sedRotation = nullptr;
    QSpinBox* sedChart3DPercent = nullptr;
    QLabel* lblAngle = nullptr;
    QLabel* lblRotation = nullptr;
    QLabel* lblChart3DPercent = nullptr;
    QSpinBox* sedFontSizeX = nullptr;
    QSpinBox* sedFontSizeY = nullptr;
    QSpinBox* seCanvasWidth = nullptr;
    QSpinBox* seCanvasHeight = nullptr;
    QPushButton* btnOK = nullptr;
};
