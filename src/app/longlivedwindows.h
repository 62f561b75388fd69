/*
 * Owns the program's long-lived windows through unique_ptr members, all created in the constructor
 * and destroyed with the object. The accessors hand out references and rely on construction having
 * finished. The constructor stores lambdas that capture this in both the context and the main
 * window, so the object must stay alive while they can be called.
 */
#pragma once
#include <memory>

struct AppContext;
class QDialog;
class TfmMain;
class TfmCalendarShow;
class TfmInputFile;
class TfmBuffer;
class TfmDataEdit;
class TfmPntData1;
class TfmTextFieldShow;
class TfmSeekFam;
class TfmShow;
class TfmDrug;
class TfmReportCfg;
class TfmICD11;
class TfmICD11seek;
class TfmICD;
class TfmShowPic;

// The windows made once at start-up, in the program's fixed order, hidden until called, and
// handed to the main window's commands.
class LongLivedWindows {
public:
    LongLivedWindows(AppContext& context, TfmMain& mainWindow);
    ~LongLivedWindows();

    TfmCalendarShow& calendar() { return *calendar_; }
    TfmDataEdit& patientCard() { return *patientCard_; }
    TfmPntData1& diary() { return *diary_; }
    TfmICD& icd10() { return *icd10_; }
    TfmICD11& icd11() { return *icd11_; }
    TfmICD11seek& icd11Search() { return *icd11seek_; }

private:
    // Static, since it only chooses between exec and show for the given pair.
    static void showFrom(QDialog& window, const QDialog& caller);

    std::unique_ptr<TfmCalendarShow> calendar_;
    std::unique_ptr<TfmInputFile> inputFile_;
    std::unique_ptr<TfmBuffer> buffer_;
    std::unique_ptr<TfmDataEdit> patientCard_;
    std::unique_ptr<TfmPntData1> diary_;
    std::unique_ptr<TfmTextFieldShow> textFieldShow_;
    std::unique_ptr<TfmDrug> drug_;
    std::unique_ptr<TfmShow> textView_;
    std::unique_ptr<TfmReportCfg> reportCfg_;
    std::unique_ptr<TfmICD11> icd11_;
    std::unique_ptr<TfmICD11seek> icd11seek_;
    std::unique_ptr<TfmICD> icd10_;
    std::unique_ptr<TfmSeekFam> seek_;
    // Declared last, so it is destroyed first: unique_ptr members go in reverse order, and this
    // one holds a reference to textView_.
    std::unique_ptr<TfmShowPic> pictures_;
};
