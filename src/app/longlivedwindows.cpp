/*
 * Creates each long-lived window once, parented to the main window, and points AppContext
 * callbacks and the main window's Windows table at lambdas that show them, mostly modally through
 * exec. Comorbidity and full-text search are instead built on the stack on each call and freed
 * when closed. The ICD windows open one another through showFrom, which chooses modal or non-modal
 * display from the caller's state. The lambdas capture this, so the object must outlive every use
 * of those commands.
 */
#include "app/longlivedwindows.h"

#include "app/mainwindow.h"
#include "handbooks/comorbidwindow.h"
#include "handbooks/icd10window.h"
#include "handbooks/icd11seek.h"
#include "handbooks/icd11window.h"
#include "record/bufferwindow.h"
#include "record/calendarshow.h"
#include "record/diarywindow.h"
#include "record/documentwindow.h"
#include "record/fulltextseek.h"
#include "record/patientcard.h"
#include "record/pictureviewer.h"
#include "record/seekwindow.h"
#include "record/textfieldshow.h"
#include "record/textview.h"
#include "reports/drugwindow.h"
#include "reports/reportcfgwindow.h"

#include <QDialog>
#include "widgets/messageservice.h"

LongLivedWindows::LongLivedWindows(AppContext& context, TfmMain& mainWindow)
{
    // The card asks for the ICD-10 picker; set before the card is made so it enables its button.
    context.pickIcd10Code = [this] { icd10_->showAsPicker(); };
    calendar_ = std::make_unique<TfmCalendarShow>(context, &mainWindow);
    inputFile_ = std::make_unique<TfmInputFile>(context, &mainWindow);
    buffer_ = std::make_unique<TfmBuffer>(context, &mainWindow);
    patientCard_ = std::make_unique<TfmDataEdit>(context, &mainWindow);
    diary_ = std::make_unique<TfmPntData1>(context, &mainWindow);
    textFieldShow_ = std::make_unique<TfmTextFieldShow>(context, &mainWindow);
    drug_ = std::make_unique<TfmDrug>(context, &mainWindow);
    textView_ = std::make_unique<TfmShow>(context, &mainWindow);
    reportCfg_ = std::make_unique<TfmReportCfg>(context, &mainWindow);
    icd11_ = std::make_unique<TfmICD11>(context, &mainWindow);
    icd11seek_ = std::make_unique<TfmICD11seek>(context, &mainWindow);
    icd10_ = std::make_unique<TfmICD>(context, &mainWindow);
    // ICD-10 opens the ICD-11 browser, and that opens its search window, each through showFrom.
    // The lambdas dereference the pointers only when called.
    icd10_->setIcd11Browser([this] { showFrom(*icd11_, *icd10_); });
    icd11_->setSearchWindow([this] { showFrom(*icd11seek_, *icd11_); });
    seek_ = std::make_unique<TfmSeekFam>(context, &mainWindow);
    // Takes a reference to textView_, so textView_ has to be built before this line.
    pictures_ = std::make_unique<TfmShowPic>(context, *textView_, &mainWindow);

    context.showBuffer = [this] { buffer_->exec(); };
    context.showDocumentWindow = [this] { inputFile_->exec(); };
    context.showPictureViewer = [this] { pictures_->exec(); };

    TfmMain::Windows& windows = mainWindow.windows;
    // A negative page keeps whatever page the card last showed.
    windows.patientCard = [this](int page, bool modal) {
        if (page >= 0)
            patientCard_->selectPage(page);
        if (patientCard_->isVisible()) {
            // Already open without waiting (a new patient): brought forward, not shown again.
            patientCard_->raise();
            patientCard_->activateWindow();
            return;
        }
        // modal waits in exec. Otherwise the card opens beside the list and the call returns at
        // once.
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
    windows.icd10 = [this] { icd10_->showAsHandbook(); };
    // Made anew on each call and destroyed when exec returns.
    windows.comorbidity = [&context, &mainWindow] {
        TfmComorbid window(context, &mainWindow);
        window.exec();
    };
    windows.pictures = [this] { pictures_->exec(); };
    windows.seek = [this] { seek_->exec(); };
    windows.fullTextSeek = [&context, &mainWindow] {
        TfmFullTextSeek window(context, &mainWindow);
        window.exec();
    };
    // A search hit: the list moves to its patient, then the diary opens on the record, or the
    // card on its diagnosis when the words are in the card.
    context.openSearchHit = [this, &context, &mainWindow](qint64 patient, qint64 record) {
        // When the main window cannot move to the patient, a warning is shown and nothing opens.
        if (!mainWindow.showPatientRecord(patient, record)) {
            context.messages->warning(QStringLiteral("Пациента нет в списке"));
            return;
        }
        // A record of 0 stands for a hit in the card itself rather than in the diary.
        if (record != 0) {
            diary_->execOnRecord(record);
        } else {
            patientCard_->selectPage(1);
            patientCard_->exec();
        }
    };
    // enableWindowCommands enables commands by whether their handlers exist, so it runs again now
    // that the Windows entries are set.
    mainWindow.enableWindowCommands();
}

LongLivedWindows::~LongLivedWindows() = default;

void LongLivedWindows::showFrom(QDialog& window, const QDialog& caller)
{
    // Shown without waiting, unless the caller is modal: a window beside it would be blocked.
    if (caller.isModal() && caller.isVisible() && !window.isVisible()) {
        window.exec();
        return;
    }
    window.show();
    window.raise();
    window.activateWindow();
}
