/*
 * Builds a synthetic practice in a SQLite database: first patients in `fmain`, then a diary of
 * records in `fdata` for them. `generate` loads the disease and drug dictionaries, then, inside
 * one transaction, adds patients through `addPatient`. It fills in their own numbers and hands
 * their numbers and entry dates to `addRecords`. `addRecords` plans every record's day in advance,
 * sorts the plan by date and writes the records in that order, so the rows come out in calendar
 * order across all patients. The shared `random_` generator drives every choice, so the same seed
 * and `today` give the same database.
 */
#include "practicegenerator.h"

#include <algorithm>
#include <cmath>

namespace dbtools {

namespace {

// Kinds of diary records with how often a practice writes them (per mille).
struct Kind {
    // Record type written to `fdata.type1`.
    const char* code;
    // Relative share of this kind among records after a patient's first. Only the ratio to the sum
    // of all weights matters, since that sum is computed at run time.
    int weight;
};
// Drawn by subtracting weights from a roll in addRecords. A patient's first record is always
// "advice" and never drawn from this table.
const Kind kKinds[] = {
    {"advice", 330}, {"adviceonline", 60}, {"ecg", 100}, {"holter", 40}, {"event", 8}, {"abpm", 25},
    {"doc", 40}, {"test", 15}, {"tee", 50}, {"us", 25}, {"chemistry", 60}, {"lipid", 45},
    {"blood", 40}, {"stress", 12}, {"rh", 10}, {"case", 15}, {"consult", 20}, {"surgery", 4},
    {"spiro", 6}, {"endo", 5}, {"thyr", 10}, {"diabetes", 15}, {"urine", 10}, {"diary", 12},
    {"inform", 10}, {"psy", 18}, {"inr", 20}, {"drug", 30},
};

// Stored in the masculine form. Women's surnames are derived from these by `femaleSurname`, so
// every entry must be a masculine surname.
const QStringList kMaleSurnames = {
    QStringLiteral("Иванов"), QStringLiteral("Смирнов"), QStringLiteral("Кузнецов"), QStringLiteral("Попов"),
    QStringLiteral("Васильев"), QStringLiteral("Петров"), QStringLiteral("Соколов"), QStringLiteral("Михайлов"),
    QStringLiteral("Новиков"), QStringLiteral("Федоров"), QStringLiteral("Морозов"), QStringLiteral("Волков"),
    QStringLiteral("Алексеев"), QStringLiteral("Лебедев"), QStringLiteral("Семенов"), QStringLiteral("Егоров"),
    QStringLiteral("Павлов"), QStringLiteral("Козлов"), QStringLiteral("Степанов"), QStringLiteral("Николаев"),
    QStringLiteral("Орлов"), QStringLiteral("Андреев"), QStringLiteral("Макаров"), QStringLiteral("Никитин"),
    QStringLiteral("Захаров"), QStringLiteral("Зайцев"), QStringLiteral("Соловьев"), QStringLiteral("Борисов"),
    QStringLiteral("Яковлев"), QStringLiteral("Григорьев"), QStringLiteral("Романов"), QStringLiteral("Воробьев"),
    QStringLiteral("Сергеев"), QStringLiteral("Кузьмин"), QStringLiteral("Фролов"), QStringLiteral("Александров"),
    QStringLiteral("Дмитриев"), QStringLiteral("Королев"), QStringLiteral("Гусев"), QStringLiteral("Киселев"),
    QStringLiteral("Ильин"), QStringLiteral("Максимов"), QStringLiteral("Поляков"), QStringLiteral("Сорокин"),
    QStringLiteral("Виноградов"), QStringLiteral("Ковалев"), QStringLiteral("Белов"), QStringLiteral("Медведев"),
    QStringLiteral("Антонов"), QStringLiteral("Тарасов"), QStringLiteral("Жуков"), QStringLiteral("Баранов"),
    QStringLiteral("Филиппов"), QStringLiteral("Комаров"), QStringLiteral("Давыдов"), QStringLiteral("Беляев"),
    QStringLiteral("Герасимов"), QStringLiteral("Богданов"), QStringLiteral("Осипов"), QStringLiteral("Сидоров"),
    QStringLiteral("Матвеев"), QStringLiteral("Титов"), QStringLiteral("Марков"), QStringLiteral("Миронов"),
    QStringLiteral("Крылов"), QStringLiteral("Куликов"), QStringLiteral("Карпов"), QStringLiteral("Власов"),
    QStringLiteral("Мельников"), QStringLiteral("Денисов"), QStringLiteral("Гаврилов"), QStringLiteral("Тихонов"),
    QStringLiteral("Казаков"), QStringLiteral("Афанасьев"), QStringLiteral("Данилов"), QStringLiteral("Савельев"),
    QStringLiteral("Тимофеев"), QStringLiteral("Фомин"), QStringLiteral("Чернов"), QStringLiteral("Абрамов"),
    QStringLiteral("Мартынов"), QStringLiteral("Ефимов"), QStringLiteral("Федотов"), QStringLiteral("Щербаков"),
    QStringLiteral("Назаров"), QStringLiteral("Калинин"), QStringLiteral("Исаев"), QStringLiteral("Чернышев"),
    QStringLiteral("Быков"), QStringLiteral("Маслов"), QStringLiteral("Родионов"), QStringLiteral("Коновалов"),
    QStringLiteral("Лазарев"), QStringLiteral("Воронин"), QStringLiteral("Климов"), QStringLiteral("Филатов"),
    QStringLiteral("Пономарев"), QStringLiteral("Голубев"), QStringLiteral("Кудрявцев"), QStringLiteral("Прохоров"),
    QStringLiteral("Наумов"), QStringLiteral("Потапов"), QStringLiteral("Журавлев"), QStringLiteral("Овчинников"),
    QStringLiteral("Трофимов"), QStringLiteral("Леонов"), QStringLiteral("Соболев"), QStringLiteral("Ермаков"),
    QStringLiteral("Колесников"), QStringLiteral("Гончаров"), QStringLiteral("Емельянов"), QStringLiteral("Никифоров"),
    QStringLiteral("Грачев"), QStringLiteral("Котов"), QStringLiteral("Гришин"), QStringLiteral("Ефремов"),
    QStringLiteral("Архипов"), QStringLiteral("Громов"), QStringLiteral("Кириллов"), QStringLiteral("Малышев"),
    QStringLiteral("Панов"), QStringLiteral("Моисеев"), QStringLiteral("Румянцев"), QStringLiteral("Акимов"),
    QStringLiteral("Кондратьев"), QStringLiteral("Бирюков"), QStringLiteral("Горбунов"), QStringLiteral("Анисимов"),
    QStringLiteral("Еремин"), QStringLiteral("Тихомиров"), QStringLiteral("Галкин"), QStringLiteral("Лукьянов"),
    QStringLiteral("Михеев"), QStringLiteral("Скворцов"), QStringLiteral("Юдин"), QStringLiteral("Белоусов"),
    QStringLiteral("Нестеров"), QStringLiteral("Симонов"), QStringLiteral("Прокофьев"), QStringLiteral("Харитонов"),
    QStringLiteral("Князев"), QStringLiteral("Цветков"), QStringLiteral("Левин"), QStringLiteral("Митрофанов"),
    QStringLiteral("Воронцов"), QStringLiteral("Капустин"), QStringLiteral("Сафонов"), QStringLiteral("Лаптев"),
    QStringLiteral("Гуляев"), QStringLiteral("Жданов"), QStringLiteral("Зуев"), QStringLiteral("Рыбаков"),
    QStringLiteral("Островский"), QStringLiteral("Покровский"), QStringLiteral("Вознесенский"),
    QStringLiteral("Успенский"), QStringLiteral("Заречный"), QStringLiteral("Толстой"),
};
// First names for men. `addPatient` picks from this list or the women's list according to the
// patient's sex.
const QStringList kMaleNames = {
    QStringLiteral("Александр"), QStringLiteral("Сергей"), QStringLiteral("Владимир"), QStringLiteral("Андрей"),
    QStringLiteral("Алексей"), QStringLiteral("Дмитрий"), QStringLiteral("Михаил"), QStringLiteral("Николай"),
    QStringLiteral("Евгений"), QStringLiteral("Игорь"), QStringLiteral("Виктор"), QStringLiteral("Юрий"),
    QStringLiteral("Олег"), QStringLiteral("Павел"), QStringLiteral("Анатолий"), QStringLiteral("Валерий"),
    QStringLiteral("Иван"), QStringLiteral("Геннадий"), QStringLiteral("Борис"), QStringLiteral("Вячеслав"),
    QStringLiteral("Константин"), QStringLiteral("Роман"), QStringLiteral("Максим"), QStringLiteral("Артем"),
    QStringLiteral("Василий"), QStringLiteral("Петр"), QStringLiteral("Григорий"), QStringLiteral("Леонид"),
    QStringLiteral("Станислав"), QStringLiteral("Виталий"), QStringLiteral("Денис"), QStringLiteral("Илья"),
    QStringLiteral("Кирилл"), QStringLiteral("Федор"), QStringLiteral("Степан"), QStringLiteral("Георгий"),
};
// First names for women. The count of entries has no link to the men's list.
const QStringList kFemaleNames = {
    QStringLiteral("Елена"), QStringLiteral("Ольга"), QStringLiteral("Наталья"), QStringLiteral("Татьяна"),
    QStringLiteral("Ирина"), QStringLiteral("Светлана"), QStringLiteral("Галина"), QStringLiteral("Людмила"),
    QStringLiteral("Марина"), QStringLiteral("Валентина"), QStringLiteral("Надежда"), QStringLiteral("Любовь"),
    QStringLiteral("Нина"), QStringLiteral("Анна"), QStringLiteral("Мария"), QStringLiteral("Юлия"),
    QStringLiteral("Екатерина"), QStringLiteral("Лариса"), QStringLiteral("Тамара"), QStringLiteral("Вера"),
    QStringLiteral("Оксана"), QStringLiteral("Римма"), QStringLiteral("Раиса"), QStringLiteral("Зинаида"),
    QStringLiteral("Антонина"), QStringLiteral("Алла"), QStringLiteral("Лидия"), QStringLiteral("Евгения"),
    QStringLiteral("Дарья"), QStringLiteral("Ксения"), QStringLiteral("Анастасия"), QStringLiteral("Виктория"),
    QStringLiteral("Маргарита"), QStringLiteral("Жанна"), QStringLiteral("Инна"), QStringLiteral("Полина"),
};
// Fathers' names with the endings of a son's and a daughter's patronymic.
const QStringList kPatronymicStems = {
    QStringLiteral("Александров"), QStringLiteral("Сергеев"), QStringLiteral("Владимиров"),
    QStringLiteral("Андреев"), QStringLiteral("Алексеев"), QStringLiteral("Дмитриев"), QStringLiteral("Михайлов"),
    QStringLiteral("Николаев"), QStringLiteral("Евгеньев"), QStringLiteral("Игорев"), QStringLiteral("Викторов"),
    QStringLiteral("Юрьев"), QStringLiteral("Олегов"), QStringLiteral("Павлов"), QStringLiteral("Анатольев"),
    QStringLiteral("Валерьев"), QStringLiteral("Иванов"), QStringLiteral("Геннадьев"), QStringLiteral("Борисов"),
    QStringLiteral("Вячеславов"), QStringLiteral("Константинов"), QStringLiteral("Васильев"), QStringLiteral("Петров"),
    QStringLiteral("Григорьев"), QStringLiteral("Леонидов"), QStringLiteral("Степанов"), QStringLiteral("Федоров"),
    QStringLiteral("Георгиев"), QStringLiteral("Семенов"), QStringLiteral("Романов"),
};
// Светлогорск is listed four times out of twelve, so about a third of patients live there and the
// rest are spread over the villages.
const QStringList kCities = {
    QStringLiteral("Светлогорск"), QStringLiteral("Светлогорск"), QStringLiteral("Светлогорск"),
    QStringLiteral("Светлогорск"), QStringLiteral("Заозерье"), QStringLiteral("Сосновка"),
    QStringLiteral("Приречный"), QStringLiteral("Каменка"), QStringLiteral("Новоселки"),
    QStringLiteral("Верхний Бор"), QStringLiteral("Луговое"), QStringLiteral("Малиновка"),
};
// Combined with a random house and flat number in `addPatient` to form the address.
const QStringList kStreets = {
    QStringLiteral("ул. Ленина"), QStringLiteral("ул. Садовая"), QStringLiteral("ул. Лесная"),
    QStringLiteral("пр. Мира"), QStringLiteral("ул. Гагарина"), QStringLiteral("ул. Пушкина"),
    QStringLiteral("ул. Школьная"), QStringLiteral("ул. Молодежная"), QStringLiteral("ул. Озерная"),
    QStringLiteral("ул. Советская"), QStringLiteral("ул. Набережная"), QStringLiteral("ул. Заводская"),
    QStringLiteral("пер. Тихий"), QStringLiteral("ул. Полевая"), QStringLiteral("ул. Строителей"),
    QStringLiteral("бульвар Победы"), QStringLiteral("ул. Чехова"), QStringLiteral("ул. Кирова"),
};
// Goes into the `send` column of `fmain`.
const QStringList kReferrers = {
    QStringLiteral("самообращение"), QStringLiteral("терапевт поликлиники"), QStringLiteral("по рекомендации пациента"),
    QStringLiteral("эндокринолог"), QStringLiteral("невролог"), QStringLiteral("сайт"), QStringLiteral("ДМС"),
    QStringLiteral("кардиохирург"), QStringLiteral("семейный врач"),
};
// Goes into the `policlinic` column of `fmain`.
const QStringList kPoliclinics = {
    QStringLiteral("Поликлиника № 1"), QStringLiteral("Поликлиника № 2"), QStringLiteral("Поликлиника № 5"),
    QStringLiteral("ЦРБ Сосновка"), QStringLiteral("Ведомственная поликлиника"), QStringLiteral("ФАП Луговое"),
};
// Only used for patients under 60, because older patients are always written as "пенсионер". The
// three repeats make that value more common among the younger ones too.
const QStringList kWork = {
    QStringLiteral("пенсионер"), QStringLiteral("пенсионер"), QStringLiteral("пенсионер"),
    QStringLiteral("неработающий"), QStringLiteral("инженер"), QStringLiteral("учитель"),
    QStringLiteral("водитель"), QStringLiteral("бухгалтер"), QStringLiteral("врач"), QStringLiteral("менеджер"),
    QStringLiteral("предприниматель"), QStringLiteral("рабочий"), QStringLiteral("студент"),
    QStringLiteral("военнослужащий"), QStringLiteral("продавец"), QStringLiteral("программист"),
};
// Three of the thirteen entries are empty, so about a quarter of records get no comment in `test`.
const QStringList kComments = {
    QString(), QString(), QString(), QStringLiteral("плановый визит"), QStringLiteral("контроль"),
    QStringLiteral("после коррекции терапии"), QStringLiteral("первичный"), QStringLiteral("повторный"),
    QStringLiteral("жалобы на перебои"), QStringLiteral("по результатам обследования"),
    QStringLiteral("перед операцией"), QStringLiteral("выписка из стационара"), QStringLiteral("cito"),
};
// Ready sentences that `prose` mixes in about one time in three next to those made by
// `MedicalText::visitSentence`. Used for visit texts, record texts that are not studies, and the
// patient conclusion.
const QStringList kVisitSentences = {
    QStringLiteral("Жалобы на давящие боли за грудиной при ходьбе более 300 метров, проходящие в покое через 3–5 минут."),
    QStringLiteral("Одышка при подъеме на второй этаж, отеки голеней к вечеру."),
    QStringLiteral("Самочувствие удовлетворительное, жалоб активно не предъявляет."),
    QStringLiteral("Периодически ощущает перебои в работе сердца, чаще вечером и после кофе."),
    QStringLiteral("Эпизоды головокружения и повышения АД до 170/100 мм рт. ст. на фоне стресса."),
    QStringLiteral("Состояние удовлетворительное. Кожные покровы обычной окраски, периферических отеков нет."),
    QStringLiteral("Тоны сердца ритмичные, приглушены, акцент II тона над аортой. Дыхание везикулярное, хрипов нет."),
    QStringLiteral("Тоны сердца аритмичные, дефицит пульса 8 в минуту. В нижних отделах легких единичные влажные хрипы."),
    QStringLiteral("Живот мягкий, безболезненный. Печень по краю реберной дуги."),
    QStringLiteral("Терапию принимает регулярно, переносит хорошо, побочных эффектов не отмечает."),
    QStringLiteral("Самостоятельно отменил статин из-за опасений по поводу печени, разъяснена необходимость приема."),
    QStringLiteral("Дневник АД: утром 135–145/85–90, вечером 125–135/80 мм рт. ст."),
    QStringLiteral("Рекомендовано: ограничение соли до 5 г в сутки, ходьба 30–40 минут ежедневно, снижение массы тела."),
    QStringLiteral("Увеличена доза бисопролола до 5 мг утром, контроль ЧСС и АД через 2 недели."),
    QStringLiteral("Назначен апиксабан 5 мг 2 раза в сутки, аспирин отменен. Контроль креатинина и ОАК через месяц."),
    QStringLiteral("Направлен на суточное мониторирование ЭКГ и эхокардиографию."),
    QStringLiteral("Повторный визит через 3 месяца с результатами липидного профиля."),
    QStringLiteral("Обсуждены результаты обследования, даны письменные рекомендации."),
    QStringLiteral("Тревога по поводу здоровья выраженная, рекомендована консультация психотерапевта."),
    QStringLiteral("Курит 10 сигарет в день, мотивирован к отказу, обсуждены способы поддержки."),
};
// Ready sentences mixed into the texts of study records together with
// `MedicalText::studySentence`.
const QStringList kStudySentences = {
    QStringLiteral("Ритм синусовый, ЧСС 72 в минуту. Электрическая ось сердца отклонена влево."),
    QStringLiteral("Признаки гипертрофии левого желудочка. Интервал QTc 430 мс."),
    QStringLiteral("Фибрилляция предсердий с ЧСЖ 80–110 в минуту."),
    QStringLiteral("Зарегистрировано 1240 одиночных наджелудочковых и 310 желудочковых экстрасистол за сутки."),
    QStringLiteral("Пауз более 2 секунд не выявлено. Ишемических изменений сегмента ST не зарегистрировано."),
    QStringLiteral("Левое предсердие 42 мм. КДР ЛЖ 52 мм. МЖП 12 мм, ЗСЛЖ 11 мм. ФВ ЛЖ 58% (Симпсон)."),
    QStringLiteral("Диастолическая дисфункция ЛЖ I типа. Митральная регургитация I степени."),
    QStringLiteral("Зон нарушения локальной сократимости не выявлено. Давление в легочной артерии 28 мм рт. ст."),
    QStringLiteral("Общий холестерин 6,2 ммоль/л, ЛПНП 4,1 ммоль/л, ЛПВП 1,1 ммоль/л, триглицериды 1,9 ммоль/л."),
    QStringLiteral("Креатинин 98 мкмоль/л, СКФ (CKD-EPI) 68 мл/мин/1,73 м², калий 4,6 ммоль/л."),
    QStringLiteral("Гемоглобин 132 г/л, эритроциты 4,5×10¹²/л, тромбоциты 240×10⁹/л, СОЭ 12 мм/ч."),
    QStringLiteral("Глюкоза натощак 6,4 ммоль/л, HbA1c 6,8%."),
    QStringLiteral("ТТГ 2,1 мМЕ/л, свободный Т4 14 пмоль/л."),
    QStringLiteral("МНО 2,4 на фоне варфарина 5 мг, доза не изменена."),
    QStringLiteral("Среднесуточное АД 138/84 мм рт. ст., недостаточное снижение АД ночью (non-dipper)."),
    QStringLiteral("Нагрузочная проба отрицательная, достигнута субмаксимальная ЧСС, толерантность высокая."),
    QStringLiteral("Атеросклеротическая бляшка в бифуркации левой ОСА со стенозом 35%."),
    QStringLiteral("Заключение: без существенной динамики по сравнению с предыдущим исследованием."),
};
// Ready sentences for both anamnesis columns of a patient.
const QStringList kHistorySentences = {
    QStringLiteral("Повышение АД около 10 лет, максимально до 200/110 мм рт. ст."),
    QStringLiteral("В 2015 году перенес инфаркт миокарда, выполнено стентирование ПНА."),
    QStringLiteral("Пароксизмы фибрилляции предсердий с 2018 года, купировались амбулаторно."),
    QStringLiteral("Наследственность отягощена: отец перенес инфаркт в 55 лет."),
    QStringLiteral("Аллергоанамнез спокоен. Операции: аппендэктомия."),
    QStringLiteral("Курение в прошлом, не курит 5 лет. Алкоголь умеренно."),
    QStringLiteral("Работа связана с ночными сменами и командировками."),
    QStringLiteral("Сахарный диабет выявлен при диспансеризации, принимает метформин."),
};

// Upper-cases only the first character, and only when it is a lower-case letter. Dictionary texts
// that already start with a capital, a digit or a bracket are returned unchanged.
QString capitalized(QString s)
{
    // The isEmpty check keeps `at(0)` from running on an empty string.
    if (!s.isEmpty() && s.at(0).isLower())
        s[0] = s.at(0).toUpper();
    return s;
}

// Turns a masculine surname into the feminine one. For example "Толстой" becomes "Толстая",
// "Островский" becomes "Островская", and "Иванов" or "Ильин" fall through and become "Иванова" or
// "Ильина".
QString femaleSurname(const QString& male)
{
    // Only two-letter adjective endings are checked, which is why `chopped(2)` below is exact.
    for (const char* ending : {"ий", "ый", "ой"}) {
        if (male.endsWith(QString::fromUtf8(ending)))
            return male.chopped(2) + QStringLiteral("ая");
    }
    return male + QStringLiteral("а");
}

// Gives the ISO form yyyy-MM-dd that every date column is written in.
QString iso(QDate d) { return d.toString(Qt::ISODate); }

}  // namespace

// The practice is taken to have opened 17 years before `today`. Every entry date and record date
// falls between `opened_` and `today_`.
PracticeGenerator::PracticeGenerator(SqliteFile& db, quint32 seed, QDate today)
    : db_(db), random_(seed), today_(today), opened_(today.addYears(-17))
{
}

// Both ends are inclusive. For example, between(1, 4) adds bounded(4), which is 0 to 3, to 1 and
// gives 1 to 4. It requires high >= low.
int PracticeGenerator::between(int low, int high) { return low + int(random_.bounded(quint32(high - low + 1))); }

// Draws uniformly from [mean - spread, mean + spread) and rounds to `decimals` places. For
// example, around(86, 18, 1) with a draw of 0.75 gives 86 + 0.5 * 18 = 95.0.
double PracticeGenerator::around(double mean, double spread, int decimals)
{
    // generateDouble() is in [0, 1), so `* 2 - 1` maps it to [-1, 1) before the spread is applied.
    const double value = mean + (random_.generateDouble() * 2 - 1) * spread;
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

// Uniform choice. The list must not be empty, since `bounded` needs a positive bound.
QString PracticeGenerator::pick(const QStringList& list) { return list.at(random_.bounded(int(list.size()))); }

// Must run before any patient is made, because `diagnosis` and the choice of drugs index into
// `diseases_` and `drugs_`.
void PracticeGenerator::loadDictionary()
{
    // Rows with an empty text or an empty code are left out, so every diagnosis part has both.
    Statement select(db_, QStringLiteral("SELECT dstext, icdcode FROM icd WHERE dstext <> '' AND icdcode <> ''"));
    while (select.next())
        diseases_.append({select.text(0), select.text(1)});
    if (diseases_.isEmpty())
        throw std::runtime_error("В таблице icd нет ни одного заболевания: не из чего строить диагнозы");
    // Each drug entry is the drug name and its dosing joined by a comma, one line of the patient's
    // `cure`.
    Statement drugs(db_, QStringLiteral("SELECT drug || ', ' || doses FROM recept WHERE drug <> ''"));
    while (drugs.next())
        drugs_ << drugs.text(0);
    // An empty `recept` table only leaves a single default drug, so `pick(drugs_)` always has
    // something to choose.
    if (drugs_.isEmpty())
        drugs_ << QStringLiteral("Бисопролол 5 мг, по 1 таблетке утром");
}

// One to four dictionary diseases, each written once; codes follow in the same order.
QString PracticeGenerator::diagnosis(QStringList& codes)
{
    // Drawn texts are compared after capitalizing, so two dictionary rows that differ only in the
    // first letter's case still count as one part.
    QStringList parts;
    // A repeat draw is skipped rather than drawn again, so fewer parts than `count` can result.
    // The first draw can never be a repeat, so there is at least one part and one code.
    const int count = between(1, 4);
    for (int i = 0; i < count; ++i) {
        const Disease& d = diseases_.at(random_.bounded(int(diseases_.size())));
        if (parts.contains(capitalized(d.text)))
            continue;
        parts << capitalized(d.text);
        // Codes are checked separately because two different texts can share a code. `codes` is
        // only appended to, so the caller passes an empty list.
        if (!codes.contains(d.code))
            codes << d.code;
    }
    // Two parts come out as "Text A. Text B.".
    return parts.join(QStringLiteral(". ")) + u'.';
}

// Whole sentences up to a length between the bounds; short texts are the common case.
QString PracticeGenerator::prose(int minChars, int maxChars, const QStringList& pool, QString (MedicalText::*made)())
{
    // Squaring a uniform draw pushes the target towards `minChars`. For 200 to 1200, r = 0.5 gives
    // 200 + 1000 * 0.25 = 450, and half of all texts stay under that length.
    const double r = random_.generateDouble();
    const int target = minChars + int((maxChars - minChars) * r * r);
    QString text;
    // Sentences are added until the target is reached, even when the last one carries the text
    // past the target.
    while (text.size() < target) {
        // One sentence in three comes from `pool`. The others come from the MedicalText member
        // that `made` points to, called on `text_`, which shares `random_`.
        const QString sentence = random_.bounded(3) == 0 ? pick(pool) : (text_.*made)();
        // The length the text would have with this sentence, counting the one-character separator
        // that is only needed after the first sentence.
        const qsizetype joined = text.size() + (text.isEmpty() ? 0 : 1) + sentence.size();
        // A sentence that would exceed `maxChars` is dropped only once the text already has
        // `minChars`. Below that it is kept, and the final `left` caps the length.
        if (joined > maxChars && text.size() >= minChars)
            break;
        if (!text.isEmpty())
            text += random_.bounded(4) == 0 ? u'\n' : u' ';
        text += sentence;
    }
    return text.left(maxChars);
}

// Binds every column of the `fmain` insert prepared in `generate`, in the order of its column
// list, and runs it. The order of the `put` calls below must stay the same as that list, 37 values
// in all.
PracticeGenerator::Patient PracticeGenerator::addPatient(Statement& insert)
{
    // 45 out of 100 patients are men.
    const bool male = random_.bounded(100) < 45;
    const QString surname = pick(kMaleSurnames);
    const QString stem = pick(kPatronymicStems);
    // Entry date is uniform over every day from the opening to today, both included.
    const QDate since = opened_.addDays(random_.bounded(int(opened_.daysTo(today_)) + 1));
    // Birth dates are spread from the start of 1930 to the end of 2008.
    const QDate birthday = QDate(1930, 1, 1).addDays(random_.bounded(int(QDate(1930, 1, 1).daysTo(QDate(2008, 12, 31)))));
    // If the birthday has not yet come this year, the age is one less. For example, someone born
    // in autumn, on a spring day 64 calendar years later, is 63.
    int age = today_.year() - birthday.year();
    if (today_ < birthday.addYears(age))
        --age;
    const double height = around(male ? 176 : 163, 9, 0);
    const double weight = around(male ? 86 : 74, 18, 1);
    // Filled by `diagnosis` with the codes of its parts, in the same order as the parts.
    QStringList codes;
    const QString ds = diagnosis(codes);
    QStringList cure;
    // One to five drugs are drawn with repeats, which are then removed, so `cure` has one to five
    // lines.
    for (int i = between(1, 5); i > 0; --i)
        cure << pick(drugs_);
    cure.removeDuplicates();
    int column = 1;
    // SQLite parameters are numbered from 1. Each `put` binds the next one.
    auto put = [&](const QVariant& v) { insert.bind(column++, v); };
    put(male ? surname : femaleSurname(surname));
    put(male ? pick(kMaleNames) : pick(kFemaleNames));
    put(stem + (male ? QStringLiteral("ич") : QStringLiteral("на")));
    // ptnmb is left null here. `generate` sets it to the patient's number once all patients exist.
    put(QVariant());  // ptnmb: the row's own number, set below
    put(male ? QStringLiteral("м") : QStringLiteral("ж"));
    put(age);
    put(iso(birthday));
    put(iso(since));
    // data_last starts at the entry date and is overwritten by `addRecords` with the date of the
    // patient's latest record.
    put(iso(since));  // data_last: raised to the last record's date afterwards
    // The operator digits are padded to two places. For example, between(0, 99) = 5 gives "+7 905
    // ...".
    put(QStringLiteral("+7 9%1 %2-%3-%4").arg(between(0, 99), 2, 10, QChar(u'0')).arg(between(100, 999))
            .arg(between(10, 99)).arg(between(10, 99)));
    put(QStringLiteral("%1, д. %2, кв. %3").arg(pick(kStreets)).arg(between(1, 120)).arg(between(1, 200)));
    put(pick(kCities));
    put(pick(kReferrers));
    put(pick(kPoliclinics));
    put(random_.bounded(100) < 70 ? QStringLiteral("платно") : QStringLiteral("бесплатно"));
    // Patients aged 60 or more are always pensioners. Only younger ones get a random occupation.
    put(age >= 60 ? QStringLiteral("пенсионер") : pick(kWork));
    // 85 patients out of 100 get mark 10; the rest get 0 to 9.
    put(random_.bounded(100) < 85 ? 10 : between(0, 9));
    put(height);
    put(weight);
    // BMI is weight over height in metres squared, rounded to two decimals. For example, 86 kg at
    // 176 cm gives 86 / 3.0976 = 27.76.
    put(std::round(weight / (height / 100) / (height / 100) * 100) / 100);
    put(ds);
    // The first code is always present, because `diagnosis` keeps at least one part.
    put(codes.first());
    put(codes.join(QStringLiteral(", ")));
    // Labels for the ten numeric slots. Their order is the order of the `values` array in
    // `addRecords`: pressure, pulse, echo sizes, QTc and the three questionnaire scores.
    for (const char* name : {"АДс", "АДд", "ЧСС", "ЛП", "КДР", "ФВЛЖ", "QTc", "GAD7", "PHQ9", "PSS"})
        put(QString::fromUtf8(name));
    put(cure.join(u'\n'));
    // The two anamnesis columns get texts of different lengths from the same sentence sources.
    put(prose(200, 1200, kHistorySentences, &MedicalText::historySentence));
    put(prose(100, 600, kHistorySentences, &MedicalText::historySentence));
    put(prose(200, 800, kVisitSentences, &MedicalText::visitSentence));
    insert.run();
    // The number comes from the row just inserted, and the entry date is what `addRecords` needs
    // to plan this patient's records.
    return {sqlite3_last_insert_rowid(db_.handle()), since};
}

// Writes `records` rows into `fdata`. Each patient gets a first "advice" record on the entry day,
// and the remaining rows go to random patients on random days between their entry and today.
void PracticeGenerator::addRecords(const QList<Patient>& patients, qint64 records)
{
    // Every patient has the first visit on the day of entry; the rest fall at random later.
    struct Planned {
        // Days since `opened_`, which keeps the plan small and makes sorting a plain integer
        // comparison.
        qint32 day;
        // Index into `patients`, not the database number.
        qint32 patient;
    };
    std::vector<Planned> plan;
    // Each patient adds one plan entry and the loop after it adds the rest, so the plan ends with
    // exactly `records` entries. `generate` ensures `records` is at least the patient count.
    plan.reserve(size_t(records));
    const qint64 dayZero = opened_.toJulianDay();
    for (qsizetype i = 0; i < patients.size(); ++i)
        plan.push_back({qint32(patients[i].since.toJulianDay() - dayZero), qint32(i)});
    // The extra records begin after the one first visit per patient.
    for (qint64 n = qsizetype(patients.size()); n < records; ++n) {
        const qint32 i = qint32(random_.bounded(int(patients.size())));
        const qint32 first = qint32(patients[i].since.toJulianDay() - dayZero);
        const qint32 last = qint32(today_.toJulianDay() - dayZero);
        // Each extra record falls on a day between the patient's entry and today, both included,
        // so no record comes before its patient's entry.
        plan.push_back({first + qint32(random_.bounded(last - first + 1)), i});
    }
    // Stable sort keeps the insertion order on equal days. A patient's first-visit entry was
    // pushed before any random one and no random one falls earlier, so it stays first for that
    // patient, and the `seen` check below relies on that.
    std::stable_sort(plan.begin(), plan.end(), [](const Planned& a, const Planned& b) { return a.day < b.day; });

    // The weights sum to 1035, computed here so the table can change freely.
    int totalWeight = 0;
    for (const Kind& k : kKinds)
        totalWeight += k.weight;
    Statement insert(db_, QStringLiteral(
        "INSERT INTO fdata (number, dateinvest, type1, test, value, p1, p2, p3, p4, p5, p6, p7, p8, p9, p10, "
        "text1, file_pic) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    // Latest record day per patient, later written to data_last.
    std::vector<qint32> lastDay(size_t(patients.size()), 0);
    // False until a patient's first planned record is written, which marks that record to be
    // "advice".
    std::vector<bool> seen(size_t(patients.size()), false);
    for (const Planned& p : plan) {
        QString kind = QStringLiteral("advice");
        if (seen[size_t(p.patient)]) {
            int roll = int(random_.bounded(totalWeight));
            for (const Kind& k : kKinds) {
                // Walks the weights until the roll runs out. For example, a roll of 350 leaves 20
                // after "advice" (330) and -40 after "adviceonline" (60), so the kind is
                // "adviceonline".
                if ((roll -= k.weight) < 0) {
                    kind = QLatin1String(k.code);
                    break;
                }
            }
        }
        seen[size_t(p.patient)] = true;
        lastDay[size_t(p.patient)] = std::max(lastDay[size_t(p.patient)], p.day);
        // p1 to p10 of the record, in the same slot order as the labels in fmain p1_ to p10_.
        // Slots that a kind does not measure stay null.
        QVariant values[10];
        // Covers both "advice" and "adviceonline".
        if (kind.startsWith(QStringLiteral("advice"))) {
            values[0] = around(138, 25, 0);
            values[1] = around(84, 14, 0);
            values[2] = around(72, 16, 0);
        } else if (kind == u"tee") {
            values[3] = around(40, 6, 0);
            values[4] = around(51, 6, 0);
            values[5] = around(58, 12, 0);
        } else if (kind == u"ecg" || kind == u"holter") {
            values[2] = around(70, 15, 0);
            values[6] = around(420, 30, 0);
        } else if (kind == u"psy") {
            values[7] = between(0, 21);
            values[8] = between(0, 27);
            values[9] = between(0, 40);
        }
        // Every kind except the advice kinds, "drug" and "inform" gets study wording rather than
        // visit wording.
        const bool study = !kind.startsWith(QStringLiteral("advice")) && kind != u"drug" && kind != u"inform";
        const bool withFile = (kind == u"doc" || kind == u"case" || kind == u"rh" || kind == u"holter")
                              && random_.bounded(3) != 0;
        int column = 1;
        auto put = [&](const QVariant& v) { insert.bind(column++, v); };
        // The patient's database number, not the plan index.
        put(patients[p.patient].number);
        put(iso(opened_.addDays(p.day)));
        put(kind);
        put(pick(kComments));
        // About one record in ten gets a numeric value of 1.0 to 9.0; the rest leave it null.
        put(random_.bounded(10) == 0 ? QVariant(around(5, 4, 1)) : QVariant());
        for (const QVariant& v : values)
            put(v);
        put(study ? prose(200, 2000, kStudySentences, &MedicalText::studySentence)
                  : prose(200, 2000, kVisitSentences, &MedicalText::visitSentence));
        // The name is unique per patient and day, for example doc_12_3041.pdf. Only "doc" records
        // get a pdf; the others get jpg.
        put(withFile ? QVariant(QStringLiteral("doc_%1_%2.%3").arg(patients[p.patient].number).arg(p.day)
                                    .arg(kind == u"doc" ? QStringLiteral("pdf") : QStringLiteral("jpg")))
                     : QVariant());
        insert.run();
    }
    // Runs after all records so each patient's data_last is their latest record day, not just the
    // last one written.
    Statement last(db_, QStringLiteral("UPDATE fmain SET data_last = ? WHERE number = ?"));
    for (qsizetype i = 0; i < patients.size(); ++i)
        last.bind(1, iso(opened_.addDays(lastDay[size_t(i)]))).bind(2, patients[i].number).run();
}

// Everything runs inside one transaction, so the patients, their numbers and the diary are written
// together.
void PracticeGenerator::generate(int patients, qint64 records)
{
    loadDictionary();
    // Every patient needs at least their first record, so a smaller `records` is raised to the
    // patient count.
    records = std::max<qint64>(records, patients);
    inTransaction(db_, [&] {
        Statement insert(db_, QStringLiteral(
            "INSERT INTO fmain (fam, name1, name2, ptnmb, sex, age, birthday, data_input, data_last, phone, "
            "adress, city, send, policlinic, money, work, mark, height, weight, bmi, ds_main, icd10, icd10s, "
            "p1_, p2_, p3_, p4_, p5_, p6_, p7_, p8_, p9_, p10_, cure, ar_hyst, morbi_hyst, conclusion) VALUES ("
            "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
            "?, ?, ?)"));
        QList<Patient> added;
        added.reserve(patients);
        for (int i = 0; i < patients; ++i)
            added << addPatient(insert);
        // Only rows with a null ptnmb change, which are the rows just added, because `addPatient`
        // leaves that column null.
        db_.exec(QStringLiteral("UPDATE fmain SET ptnmb = number WHERE ptnmb IS NULL"));
        // With no patients there is nobody to give records to, and `addRecords` would otherwise
        // draw from an empty list.
        if (!added.isEmpty())
            addRecords(added, records);
    });
}

}  // namespace dbtools
