#include "app/longlivedwindows.h"

#include "app/mainwindow.h"
#include "record/bufferwindow.h"
#include "record/calendarshow.h"
#include "record/diarywindow.h"
#include "record/documentwindow.h"
#include "record/patientcard.h"
#include "record/pictureviewer.h"
#include "record/seekwindow.h"
#include "record/textfieldshow.h"
#include "record/textview.h"

LongLivedWindows::LongLivedWindows(AppContext& context, TfmMain& mainWindow)
{
    calendar_ = std::make_unique<TfmCalendarShow>(context, &mainWindow);
    inputFile_ = std::make_unique<TfmInputFile>(context, &mainWindow);
    buffer_ = std::make_unique<TfmBuffer>(context, &mainWindow);
    patientCard_ = std::make_unique<TfmDataEdit>(context, &mainWindow);
    diary_ = std::make_unique<TfmPntData1>(context, &mainWindow);
    textFieldShow_ = std::make_unique<TfmTextFieldShow>(context, &mainWindow);
    seek_ = std::make_unique<TfmSeekFam>(context, &mainWindow);
    textView_ = std::make_unique<TfmShow>(context, &mainWindow);
    pictures_ = std::make_unique<TfmShowPic>(context, *textView_, &mainWindow);

    context.showBuffer = [this] { buffer_->exec(); };
    context.showDocumentWindow = [this] { inputFile_->exec(); };
    context.showPictureViewer = [this] { pictures_->exec(); };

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
    windows.pictures = [this] { pictures_->exec(); };
    windows.seek = [this] { seek_->exec(); };
    mainWindow.enableWindowCommands();
}

LongLivedWindows::~LongLivedWindows() = default;
