#pragma once
#include <QDialog>
#include <functional>

struct AppContext;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class TfmReportCfg;

// "Формирование отчета": the header and footer lines, the header picture and the report font
// for the rest of the run.
class TfmRepCfg1 : public QDialog {
    Q_OBJECT
public:
    TfmRepCfg1(AppContext& context, TfmReportCfg& report, QWidget* parent = nullptr);

    // Asks for the report font; the Qt font dialog unless a test puts its answer here.
    std::function<bool(QFont&)> chooseFont;

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void FormShow();
    void cbxGraphTitleClick();
    void btnOKClick();
    void BitBtn1Click();

private:
    AppContext& context_;
    TfmReportCfg& report_;
    QCheckBox* cbxGraphTitle = nullptr;
    QLineEdit* edGraphTitle = nullptr;
    QComboBox* cbxTitle1 = nullptr;
    QComboBox* cbxTitle2 = nullptr;
    QComboBox* cbxTitle3 = nullptr;
    QComboBox* cbxDocName = nullptr;
    QComboBox* cbxDocTitle = nullptr;
    QComboBox* cbxFoot1 = nullptr;
    QComboBox* cbxFoot2 = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* BitBtn1 = nullptr;
};
