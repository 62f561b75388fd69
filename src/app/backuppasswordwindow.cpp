/*
 * Asks for the backup password in two modes. For Pack, a password equal to the one already known
 * in this run is accepted at once; any other password must be typed twice. The repeat field is
 * shown from the start only when no password is known yet, and otherwise appears when a different
 * password is typed. For Open, one non-empty entry is enough. BackupPasswords wraps the dialog:
 * askForPacking keeps the accepted password in memory for its next call, while askForOpening keeps
 * nothing.
 */
#include "app/backuppasswordwindow.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Creates a masked entry field at least 240 pixels wide, named for lookup by object name.
QLineEdit* passwordField(QWidget* parent, const char* name)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setEchoMode(QLineEdit::Password);
    field->setMinimumWidth(240);
    return field;
}

}  // namespace

TfmBackupPassword::TfmBackupPassword(Purpose purpose, QString known, QWidget* parent)
    : QDialog(parent), purpose_(purpose), known_(std::move(known))
{
    setObjectName(QStringLiteral("fmBackupPassword"));
    setWindowTitle(QStringLiteral("Пароль резервной копии"));
    auto* about = new QLabel(purpose == Purpose::Pack
                                 ? QStringLiteral("Копия базы будет зашифрована (AES-256). Без пароля её не открыть:\n"
                                                  "запишите пароль и храните его отдельно от копии.")
                                 : QStringLiteral("Архив зашифрован. Введите пароль резервной копии."),
                             this);
    edPassword = passwordField(this, "edPassword");
    edRepeat = passwordField(this, "edRepeat");
    lblRepeat_ = new QLabel(QStringLiteral("Повторите пароль"), this);
    lblNote = new QLabel(this);
    lblNote->setObjectName(QStringLiteral("lblNote"));
    lblNote->setStyleSheet(QStringLiteral("color: #b00020"));
    bbtnOK = new QPushButton(QStringLiteral("Продолжить"), this);
    bbtnOK->setObjectName(QStringLiteral("bbtnOK"));
    bbtnOK->setDefault(true);
    bbtnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    bbtnCancel->setObjectName(QStringLiteral("bbtnCancel"));
    connect(bbtnOK, &QPushButton::clicked, this, &TfmBackupPassword::bbtnOKClick);
    connect(bbtnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Пароль"), edPassword);
    form->addRow(lblRepeat_, edRepeat);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bbtnOK);
    buttons->addWidget(bbtnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(about);
    layout->addLayout(form);
    layout->addWidget(lblNote);
    layout->addLayout(buttons);
    // With no earlier password, every packing password is new, so the repeat row shows from the
    // start. Otherwise it stays hidden until bbtnOKClick meets a password that differs from the
    // known one.
    const bool repeat = purpose == Purpose::Pack && known_.isEmpty();
    lblRepeat_->setVisible(repeat);
    edRepeat->setVisible(repeat);
}

QString TfmBackupPassword::password() const { return edPassword->text(); }

// Clears the repeat field so that a stale entry can never match by accident, moves focus to it,
// and shows the reason in the red note.
void TfmBackupPassword::askToRepeat(const QString& note)
{
    lblRepeat_->show();
    edRepeat->show();
    edRepeat->clear();
    edRepeat->setFocus();
    lblNote->setText(note);
}

// Checks run in order: empty, then accept at once, then ask to repeat, then compare. Example:
// known is "abc" and "abd" is typed. Being Pack and different, the first click reveals the repeat
// field; a second click with "abd" repeated accepts, while "abx" asks again.
void TfmBackupPassword::bbtnOKClick()
{
    const QString typed = edPassword->text();
    if (typed.isEmpty()) {
        lblNote->setText(QStringLiteral("Введите пароль."));
        return;
    }
    if (purpose_ == Purpose::Open || typed == known_) {
        accept();
        return;
    }
    // The visibility of the repeat field serves as the state "a repeat has already been asked
    // for"; no separate flag is kept.
    if (!edRepeat->isVisible()) {
        askToRepeat(QStringLiteral("Это новый пароль: повторите его."));
        return;
    }
    if (edRepeat->text() != typed) {
        askToRepeat(QStringLiteral("Пароли не совпадают."));
        return;
    }
    accept();
}

// On cancel it returns empty and known_ keeps its old value. On accept, the new password replaces
// known_, so the next packing compares against it.
QString BackupPasswords::askForPacking(QWidget* parent)
{
    TfmBackupPassword window(TfmBackupPassword::Purpose::Pack, known_, parent);
    if (window.exec() != QDialog::Accepted)
        return {};
    known_ = window.password();
    return known_;
}

// Static, because opening needs no remembered password. It returns empty on cancel.
QString BackupPasswords::askForOpening(QWidget* parent)
{
    TfmBackupPassword window(TfmBackupPassword::Purpose::Open, {}, parent);
    return window.exec() == QDialog::Accepted ? window.password() : QString();
}
