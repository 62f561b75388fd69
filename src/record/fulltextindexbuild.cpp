/*
 * Tells whether a connection has a full-text index and builds one in a single transaction, showing
 * an application-modal progress dialog that offers a remaining-time estimate and a cancel button.
 * ensureFullTextIndex builds only when no index is present. Every outcome comes back as an
 * IndexBuild value, with the error text written through the optional pointer when the build fails.
 */
#include "record/fulltextindexbuild.h"

#include "data/connection.h"
#include "data/fulltextindex.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressDialog>

namespace {

QString timeLeft(qint64 ms)
{
    // Rounds up to whole seconds: 1 ms gives "1 с", 61 000 ms gives "1 мин 1 с", and 0 ms gives "0
    // с".
    const qint64 seconds = (ms + 999) / 1000;
    if (seconds >= 60)
        return QStringLiteral("%1 мин %2 с").arg(seconds / 60).arg(seconds % 60);
    return QStringLiteral("%1 с").arg(seconds);
}

const QString kTitle = QStringLiteral("Построение индекса поиска по тексту");

}  // namespace

bool hasFullTextIndex(const data::Connection& connection)
{
    try {
        // Any failure while checking counts as no index, so callers fall back to building one.
        return connection.isOpen() && data::fulltext::hasIndex(connection.handle());
    } catch (const std::exception&) {
        return false;
    }
}

IndexBuild rebuildFullTextIndex(data::Connection& connection, QWidget* parent, QString* error)
{
    if (!connection.isOpen())
        return IndexBuild::Failed;
    if (connection.isReadOnly())
        return IndexBuild::ReadOnly;
    QProgressDialog dialog(kTitle + QStringLiteral("…"), QStringLiteral("Отмена"), 0, 1000, parent);
    dialog.setObjectName(QStringLiteral("dlgIndexProgress"));
    dialog.setWindowTitle(QStringLiteral("Поиск по тексту"));
    dialog.setWindowModality(Qt::ApplicationModal);
    // The dialog appears only when the build runs longer than a second.
    dialog.setMinimumDuration(1000);
    // With auto-reset and auto-close off, reaching the maximum does not hide the dialog before
    // commit has finished.
    dialog.setAutoReset(false);
    dialog.setAutoClose(false);
    QElapsedTimer clock;
    clock.start();
    auto progress = [&](qint64 done, qint64 total) {
        // Progress is in thousandths: 250 done of 1000 sets 250, and with an unknown total it
        // stays at 0.
        dialog.setValue(total > 0 ? int(done * 1000 / total) : 0);
        if (done > 0 && total > done) {
            // Linear estimate: 10 s spent on 200 of 1000 items leaves 10 000 × 800 / 200 = 40 000
            // ms.
            const qint64 left = clock.elapsed() * (total - done) / done;
            dialog.setLabelText(kTitle + QStringLiteral("…\nОсталось примерно ") + timeLeft(left));
        }
        QApplication::processEvents();
        // Events are processed so the Cancel button can be pressed; the callback returns false
        // once it has been.
        return !dialog.wasCanceled();
    };
    try {
        connection.startTransaction();
        data::fulltext::buildIndex(connection.handle(), progress);
        connection.commit();
        return IndexBuild::Built;
    } catch (const data::fulltext::Cancelled&) {
        try {
            connection.rollback();
        } catch (const std::exception& e) {
            if (error)
                *error = data::errorText(e);
            return IndexBuild::Failed;
        }
        return IndexBuild::Cancelled;
    } catch (const std::exception& e) {
        try {
            // The failure may have come from startTransaction itself, so a rollback is tried only
            // when a transaction is open.
            if (connection.inTransaction())
                connection.rollback();
        } catch (const std::exception&) {
            // the first failure is the one worth telling
        }
        if (error)
            *error = data::errorText(e);
        return IndexBuild::Failed;
    }
}

IndexBuild ensureFullTextIndex(data::Connection& connection, QWidget* parent, QString* error)
{
    if (hasFullTextIndex(connection))
        return IndexBuild::Present;
    return rebuildFullTextIndex(connection, parent, error);
}
