#include "app/longlivedwindows.h"

#include "app/mainwindow.h"
#include "record/calendarshow.h"
#include "record/diarywindow.h"
#include "record/fulltextseek.h"
#include "record/patientcard.h"
#include "record/textfieldshow.h"
#include "record/textview.h"
#include "widgets/messageservice.h"

LongLivedWindows::LongLivedWindows(AppContext& context, TfmMain& mainWindow)
{
    calendar_ = std::make_unique<TfmCalendarShow>(context, &mainWindow);
    patientCard_ = std::make_unique<TfmDataEdit>(context, &mainWindow);
    diary_ = std::make_unique<TfmPntData1>(context, &mainWindow);
    textFieldShow_ = std::make_unique<TfmTextFieldShow>(context, &mainWindow);
    textView_ = std::make_unique<TfmShow>(context, &mainWindow);

    TfmMain::Windows& windows = mainWindow.windows;
    windows.patientCard = [this](int page, bool modal) {
        if (page >= 0)
            patientCard_->selectPage(page);
        if (modal)
            patientCard_->exec();
        else
            patientCard_->show();
    };
    windows.diary = [this] { diary_->exec(); };
    windows.textView = [this] { textView_->exec(); };
    windows.calendar = [this] { calendar_->exec(); };
    windows.fullTextSeek = [&context, &mainWindow] {
        TfmFullTextSeek window(context, &mainWindow);
        window.exec();
    };
    // A search hit: the list moves to its patient, then the diary opens on the record, or the
    // card on its diagnosis when the words are in the card.
    context.openSearchHit = [this, &context, &mainWindow](qint64 patient, qint64 record) {
        if (!mainWindow.showPatientRecord(patient, record)) {
            context.messages->warning(QStringLiteral("Пациента нет в списке"));
            return;
        }
        if (record != 0) {
            diary_->execOnRecord(record);
        } else {
            patientCard_->selectPage(1);
            patientCard_->exec();
        }
    };
    mainWindow.enableWindowCommands();
}

LongLivedWindows::~LongLivedWindows() = default;
