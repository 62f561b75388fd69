/*
 * Gives the Russian captions of patient and diary record columns and the text a stored field value
 * is shown as. Both caption functions look up the lower-cased column in a fixed table. A column
 * missing from the table but shaped like p1..p10 or p1_..p10_ gets a numbered parameter caption,
 * and any other keeps its own name. shownFieldValue formats dates, record kinds, marks and
 * doubles. shownStamp turns a stored date-time stamp into the printed order.
 */
#include "core/historyfields.h"

#include "core/dates.h"
#include "core/recordkinds.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>

namespace core {

namespace {

QString captionFrom(const QHash<QString, QString>& captions, const QString& column, const QString& numbered)
{
    // The table keys are lower case, so "FAM" finds "Фамилия" as well as "fam".
    const auto found = captions.constFind(column.toLower());
    if (found != captions.constEnd())
        return *found;
    // p1..p10 and p1_..p10_: the ten parameters
    static const QRegularExpression parameter(QStringLiteral("^p(\\d+)_?$"));
    // Any number of digits matches, so "P3_" among record columns gives "Параметр 3" and "p11"
    // also gets a numbered caption.
    const auto match = parameter.match(column.toLower());
    if (match.hasMatch())
        return numbered.arg(match.captured(1));
    // An unknown column is shown under its own name.
    return column;
}

bool isDateColumn(const QString& column)
{
    // Compared lower-cased, so the case of the column name does not matter.
    static const QStringList dates = {QStringLiteral("birthday"), QStringLiteral("data_input"),
                                      QStringLiteral("data_last"), QStringLiteral("dateinvest")};
    return dates.contains(column.toLower());
}

}  // namespace

QString patientFieldCaption(const QString& column)
{
    static const QHash<QString, QString> captions = {
        {QStringLiteral("fam"), QStringLiteral("Фамилия")},
        {QStringLiteral("name1"), QStringLiteral("Имя")},
        {QStringLiteral("name2"), QStringLiteral("Отчество")},
        {QStringLiteral("ptnmb"), QStringLiteral("Номер карты")},
        {QStringLiteral("sex"), QStringLiteral("Пол")},
        {QStringLiteral("age"), QStringLiteral("Возраст")},
        {QStringLiteral("birthday"), QStringLiteral("День рождения")},
        {QStringLiteral("data_input"), QStringLiteral("Дата ввода")},
        {QStringLiteral("data_last"), QStringLiteral("Дата обновления")},
        {QStringLiteral("phone"), QStringLiteral("Телефон")},
        {QStringLiteral("adress"), QStringLiteral("Адрес")},
        {QStringLiteral("city"), QStringLiteral("Город")},
        {QStringLiteral("send"), QStringLiteral("Направил")},
        {QStringLiteral("policlinic"), QStringLiteral("Поликлиника")},
        {QStringLiteral("money"), QStringLiteral("Оплата")},
        {QStringLiteral("work"), QStringLiteral("Работа")},
        {QStringLiteral("mark"), QStringLiteral("Отметка")},
        {QStringLiteral("height"), QStringLiteral("Рост")},
        {QStringLiteral("weight"), QStringLiteral("Масса тела")},
        {QStringLiteral("bmi"), QStringLiteral("ИМТ")},
        {QStringLiteral("ds_main"), QStringLiteral("Диагноз")},
        {QStringLiteral("icd10"), QStringLiteral("Код МКБ-10")},
        {QStringLiteral("icd10s"), QStringLiteral("Коды МКБ-10 по диагнозу")},
        {QStringLiteral("cure"), QStringLiteral("Лечение предыдущее")},
        {QStringLiteral("ar_hyst"), QStringLiteral("История болезни")},
        {QStringLiteral("morbi_hyst"), QStringLiteral("История жизни")},
        {QStringLiteral("conclusion"), QStringLiteral("Заключение")},
    };
    // Patient parameters have the wording "Название параметра n", while record columns use
    // "Параметр n".
    return captionFrom(captions, column, QStringLiteral("Название параметра %1"));
}

QString recordFieldCaption(const QString& column)
{
    static const QHash<QString, QString> captions = {
        {QStringLiteral("number"), QStringLiteral("Пациент (номер)")},
        {QStringLiteral("dateinvest"), QStringLiteral("Дата")},
        {QStringLiteral("type1"), QStringLiteral("Вид записи")},
        {QStringLiteral("test"), QStringLiteral("Комментарий")},
        {QStringLiteral("value"), QStringLiteral("Значение")},
        {QStringLiteral("text1"), QStringLiteral("Текст")},
        {QStringLiteral("file_pic"), QStringLiteral("Документ")},
    };
    return captionFrom(captions, column, QStringLiteral("Параметр %1"));
}

QString shownFieldValue(const QString& column, const QVariant& value)
{
    // A null value shows as empty before any conversion could turn it into "0" or an empty date.
    if (value.isNull())
        return {};
    const QString name = column.toLower();
    if (isDateColumn(name)) {
        const QDate date = fromStoredDate(value.toString());
        // A stored date that does not parse is shown as it is, so no text is hidden.
        return date.isValid() ? toPrintedDate(date) : value.toString();
    }
    if (name == QLatin1String("type1"))
        return recordKindCaption(value.toString());
    if (name == QLatin1String("mark"))
        return value.toInt() == kNoMark ? QString() : markCaption(value.toInt());
    if (value.typeId() == QMetaType::Double)
        return QLocale().toString(value.toDouble(), 'g', 15);
    return value.toString();
}

QString shownStamp(const QString& stored)
{
    // A text not in exactly this form is returned unchanged.
    const QDateTime stamp = QDateTime::fromString(stored, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return stamp.isValid() ? stamp.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) : stored;
}

}  // namespace core
