#pragma once
#include <memory>

struct AppContext;
class TfmMain;
class TfmCalendarShow;
class TfmInputFile;
class TfmBuffer;
class TfmDataEdit;
class TfmPntData1;
class TfmTextFieldShow;
class TfmSeekFam;
class TfmShow;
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

private:
    std::unique_ptr<TfmCalendarShow> calendar_;
    std::unique_ptr<TfmInputFile> inputFile_;
    std::unique_ptr<TfmBuffer> buffer_;
    std::unique_ptr<TfmDataEdit> patientCard_;
    std::unique_ptr<TfmPntData1> diary_;
    std::unique_ptr<TfmTextFieldShow> textFieldShow_;
    std::unique_ptr<TfmSeekFam> seek_;
    std::unique_ptr<TfmShow> textView_;
    std::unique_ptr<TfmShowPic> pictures_;
};
