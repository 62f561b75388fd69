// The diary's text tools (the record's text sent, pasted, cleared, joined) and the transfer
// buffer between patients.
#include "record/diarywindow.h"

#include "core/patientrules.h"
#include "data/datamodule.h"
#include "widgets/appcontext.h"
#include "widgets/messageservice.h"

#include <QPlainTextEdit>
#include <QTextCursor>

using data::Dataset;

namespace {

// Fields a diary record shares with a buffer row, in table order.
const QStringList kCopiedFields = {
    QStringLiteral("dateinvest"), QStringLiteral("type1"), QStringLiteral("test"), QStringLiteral("value"),
    QStringLiteral("p1"),         QStringLiteral("p2"),    QStringLiteral("p3"),   QStringLiteral("p4"),
    QStringLiteral("p5"),         QStringLiteral("p6"),    QStringLiteral("p7"),   QStringLiteral("p8"),
    QStringLiteral("p9"),         QStringLiteral("p10"),   QStringLiteral("text1"), QStringLiteral("file_pic"),
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Text

void TfmPntData1::tbtnSendToConcl2Click()
{
    // Like every command here, the body runs inside run, which commits open editors, reads the
    // diary if it is not read yet, shows any thrown error as a message and then stores the work.
    run([this] {
        requirePatient();
        // An empty diary has no text to send; the old conclusion must not be wiped by it.
        requireCurrentRecord();
        // Copying only puts the selection on the clipboard as well; the conclusion still receives
        // the whole record text.
        if (dbmDiary2->textCursor().hasSelection())
            dbmDiary2->copy();
        TdmDoctor& dm = *ctx_.dm;
        // The conclusion goes to the patient's row in fdqMain, which storeDiary stores together
        // with the diary.
        dm.fdqMain->setFieldValue(QStringLiteral("conclusion"), recordText());
    });
}

void TfmPntData1::tbtnPasteHistoryClick()
{
    run([this] {
        requirePatient();
        const QString history = ctx_.dm->fdqMain->asString(QStringLiteral("ar_hyst"));
        // The history is checked before the record, so a patient without a history gets this
        // warning even when the diary is empty.
        if (history.trimmed().isEmpty()) {
            ctx_.messages->warning(QStringLiteral("Запись истории болезни пациента отсутствует!"));
            return;
        }
        requireCurrentRecord();
        // The history goes in front of the record's current text, which keeps the line breaks it
        // was stored with.
        setText1(core::withHistoryInFront(history, recordText()));
    });
}

void TfmPntData1::tbtnAddPharmClick()
{
    run([this] {
        Dataset& d = *ctx_.dm->fdqData;
        // appendDiaryRow requires a patient and posts any record still being edited before the new
        // row is added.
        const qint64 key = appendDiaryRow();
        stampPatient();
        // Re-reading resets the filter and the sort so the new row is in the list; goToRecord
        // falls back to the first record when its key is not found.
        rereadNewestFirst();
        goToRecord(key);
        d.edit();
        d.setFieldValue(QStringLiteral("type1"), QStringLiteral("drug"));
        const QString cure = ctx_.dm->fdqMain->asString(QStringLiteral("cure"));
        // The new row already exists and is marked as a drug at this point, so an empty treatment
        // leaves it in the diary with its own text.
        if (cure.trimmed().isEmpty()) {
            ctx_.messages->warning(QStringLiteral("Запись лечения пациента отсутствует!"));
            return;
        }
        setText1(cure + QStringLiteral("\r\n") + recordText());
    });
}

void TfmPntData1::tbtnCancel2Click()
{
    // Not wrapped in run: nothing is committed, read or stored, and only the editor's own undo
    // history is used.
    dbmDiary2->undo();
}

void TfmPntData1::tbtnClear2Click()
{
    run([this] {
        requireCurrentRecord();
        // Through the editor, so "Отменить" brings the text back.
        QTextCursor cursor = dbmDiary2->textCursor();
        // Selecting the whole document and removing it through the cursor is a single undoable
        // step; setTextCursor puts the emptied cursor back into the editor.
        cursor.select(QTextCursor::Document);
        cursor.removeSelectedText();
        dbmDiary2->setTextCursor(cursor);
        dbmDiary2->setFocus();
    });
}

void TfmPntData1::tbtnDelHyphenClick()
{
    run([this] {
        requireCurrentRecord();
        // The join works on the stored text with its original line breaks, not on the editor's
        // LF-only view.
        setText1(core::joinLines(recordText()));
    });
}

// ---------------------------------------------------------------------------------------------
// Transfer buffer

Dataset& TfmPntData1::openBuffer()
{
    Dataset& buffer = *ctx_.dm->fdqBuffer;
    // The buffer is opened on first use only, so rows already in it stay as they are.
    if (!buffer.isOpen())
        buffer.open();
    return buffer;
}

void TfmPntData1::tbtnMoveToBufClick()
{
    run([this] {
        requireCurrentRecord();
        Dataset& d = *ctx_.dm->fdqData;
        Dataset& b = openBuffer();
        // Each click adds one more buffer row, and copying the same record twice gives two rows;
        // number and number1 come from the diary record as well.
        b.append();
        b.setFieldValue(QStringLiteral("number"), d.asInt(QStringLiteral("number")));
        b.setFieldValue(QStringLiteral("number1"), d.asInt(QStringLiteral("number1")));
        for (const QString& field : kCopiedFields)
            b.setFieldValue(field, d.fieldByName(field));
        b.post();
    });
}

void TfmPntData1::tbtnAddFromBufferClick()
{
    run([this] {
        requirePatient();
        Dataset& d = *ctx_.dm->fdqData;
        Dataset& b = openBuffer();
        // An empty buffer adds nothing: a blank record would only have to be deleted again.
        if (b.recordCount() == 0) {
            ctx_.messages->information(QStringLiteral("Буфер пуст: добавлять нечего."));
            return;
        }
        // Every buffer row becomes a new diary row that keeps its own keys from append; the buffer
        // is not emptied, so the same rows can be added to another patient.
        b.first();
        while (!b.eof()) {
            appendDiaryRow();
            d.edit();
            for (const QString& field : kCopiedFields)
                d.setFieldValue(field, b.fieldByName(field));
            d.post();
            b.next();
        }
        // After the re-read the top of the newest-first list is opened for editing; the rows keep
        // the dates they had in the buffer, so they need not be at the top.
        rereadNewestFirst();
        d.first();
        d.edit();
    });
}
