#include "record/searchindexbuild.h"

#include "data/connection.h"
#include "data/fulltextindex.h"
#include "data/patientsearchindex.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressDialog>

#include <functional>

namespace {

QString timeLeft(qint64 ms)
{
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
        return connection.isOpen() && data::fulltext::hasIndex(connection.handle());
    } catch (const std::exception&) {
        return false;
    }
}

namespace {

// One build in one transaction behind a progress dialog with the time left; the work reports
// how far it is through the callback it is given, which says false once cancelled.
IndexBuild runBuild(data::Connection& connection, QWidget* parent, const QString& windowTitle, const QString& title,
                    const std::function<void(const data::fulltext::Progress&)>& work, QString* error)
{
    if (!connection.isOpen())
        return IndexBuild::Failed;
    if (connection.isReadOnly())
        return IndexBuild::ReadOnly;
    QProgressDialog dialog(title + QStringLiteral("…"), QStringLiteral("Отмена"), 0, 1000, parent);
    dialog.setObjectName(QStringLiteral("dlgIndexProgress"));
    dialog.setWindowTitle(windowTitle);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setMinimumDuration(1000);
    dialog.setAutoReset(false);
    dialog.setAutoClose(false);
    QElapsedTimer clock;
    clock.start();
    auto progress = [&](qint64 done, qint64 total) {
        dialog.setValue(total > 0 ? int(done * 1000 / total) : 0);
        if (done > 0 && total > done) {
            const qint64 left = clock.elapsed() * (total - done) / done;
            dialog.setLabelText(title + QStringLiteral("…\nОсталось примерно ") + timeLeft(left));
        }
        QApplication::processEvents();
        return !dialog.wasCanceled();
    };
    try {
        connection.startTransaction();
        work(progress);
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

}  // namespace

IndexBuild rebuildFullTextIndex(data::Connection& connection, QWidget* parent, QString* error)
{
    return runBuild(connection, parent, QStringLiteral("Поиск по тексту"), kTitle,
                    [&](const data::fulltext::Progress& progress) { data::fulltext::buildIndex(connection.handle(), progress); },
                    error);
}

IndexBuild ensurePatientSearchIndexes(data::Connection& connection, QWidget* parent, QString* error)
{
    try {
        if (!connection.isOpen() || data::patientsearch::hasIndexes(connection.handle()))
            return IndexBuild::Present;
    } catch (const std::exception& e) {
        if (error)
            *error = data::errorText(e);
        return IndexBuild::Failed;
    }
    return runBuild(connection, parent, QStringLiteral("Поиск пациентов"), QStringLiteral("Построение индексов поиска пациентов"),
                    [&](const data::fulltext::Progress& progress) {
                        data::patientsearch::buildIndexes(connection.handle(), [&](int done, int total) {
                            if (!progress(done, total))
                                throw data::fulltext::Cancelled();
                        });
                    },
                    error);
}

IndexBuild ensureFullTextIndex(data::Connection& connection, QWidget* parent, QString* error)
{
    if (hasFullTextIndex(connection))
        return IndexBuild::Present;
    return rebuildFullTextIndex(connection, parent, error);
}
