#include "app/longlivedwindows.h"

#include "app/mainwindow.h"
#include "record/calendarshow.h"
#include "record/diarywindow.h"
#include "record/patientcard.h"
#include "record/textfieldshow.h"
#include "record/textview.h"
#include "reports/drugwindow.h"
#include "reports/reportcfgwindow.h"

LongLivedWindows::LongLivedWindows(AppContext& context, TfmMain& mainWindow)
{
    calendar_ = std::make_unique<TfmCalendarShow>(context, &mainWindow);
    patientCard_ = std::make_unique<TfmDataEdit>(context, &mainWindow);
    diary_ = std::make_unique<TfmPntData1>(context, &mainWindow);
    textFieldShow_ = std::make_unique<TfmTextFieldShow>(context, &mainWindow);
    drug_ = std::make_unique<TfmDrug>(context, &mainWindow);
    textView_ = std::make_unique<TfmShow>(context, &mainWindow);
    reportCfg_ = std::make_unique<TfmReportCfg>(context, &mainWindow);

    TfmMain::Windows& windows = mainWindow.windows;
    windows.patientCard = [this](int page, bool modal) {
        if (page >= 0)
            patientCard_->selectPage(page);
        if (patientCard_->isVisible()) {
            // Already open without waiting (a new patient): brought forward, not shown again.
            patientCard_->raise();
            patientCard_->activateWindow();
            return;
        }
        if (modal)
            patientCard_->exec();
        else
            patientCard_->show();
    };
    windows.diary = [this] { diary_->exec(); };
    windows.textView = [this] { textView_->exec(); };
    windows.calendar = [this] { calendar_->exec(); };
    windows.drugBase = [this] { drug_->exec(); };
    windows.report = [this] { reportCfg_->exec(); };
    mainWindow.enableWindowCommands();
}

LongLivedWindows::~LongLivedWindows() = default;
