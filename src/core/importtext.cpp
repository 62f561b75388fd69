#include "core/importtext.h"

#include <QStringDecoder>
#include <array>
#include <stdexcept>

namespace core {

namespace {

// Windows-1251 from 0x80 to 0xBF; 0xC0..0xFF are А..я in order. 0x98 is unassigned.
constexpr char16_t kUnassigned = 0xFFFD;
constexpr std::array<char16_t, 64> kHighPunctuation = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, kUnassigned,
    0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490,
    0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406,
    0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

char16_t fromWindows1251(unsigned char byte)
{
    if (byte < 0x80)
        return byte;
    if (byte >= 0xC0)
        return char16_t(0x0410 + (byte - 0xC0));
    return kHighPunctuation[byte - 0x80];
}

bool isVowelOfRussianText(unsigned char byte)
{
    // о, е, а, и in either case: a third of the letters of Russian text. The same bytes of
    // KOI8-R text are other, rarer letters.
    switch (byte) {
    case 0xEE: case 0xE5: case 0xE0: case 0xE8: case 0xCE: case 0xC5: case 0xC0: case 0xC8:
        return true;
    default:
        return false;
    }
}

// Russian text in Windows-1251: no control bytes but tab and line ends, no unassigned byte, four
// in five of its high bytes letters, and a quarter of those the commonest vowels.
bool clearlyWindows1251(const QByteArray& bytes)
{
    qsizetype high = 0, letters = 0, vowels = 0;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r')
            return false;
        if (byte < 0x80)
            continue;
        if (fromWindows1251(byte) == kUnassigned)
            return false;
        ++high;
        if (byte >= 0xC0 || byte == 0xA8 || byte == 0xB8)
            ++letters;
        vowels += isVowelOfRussianText(byte) ? 1 : 0;
    }
    return letters > 0 && letters * 5 >= high * 4 && vowels * 4 >= letters;
}

QString windows1251Text(const QByteArray& bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char c : bytes)
        *out++ = QChar(fromWindows1251(static_cast<unsigned char>(c)));
    return text;
}

qsizetype lineOf(const QString& text, qsizetype at) { return text.left(at).count(u'\n') + 1; }

}  // namespace

ImportedText decodeImportText(const QByteArray& bytes, const QString& what)
{
    ImportedText result;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    result.text = utf8.decode(bytes);
    // A NUL is valid UTF-8 but never part of a text file (UTF-16 holds one in every ASCII letter).
    if (utf8.hasError() || result.text.contains(QChar(0))) {
        if (!clearlyWindows1251(bytes))
            throw std::runtime_error(QStringLiteral("%1: текст не в кодировке UTF-8 и не в Windows-1251; сохраните "
                                                    "файл в UTF-8 и повторите")
                                         .arg(what).toStdString());
        result.text = windows1251Text(bytes);
        result.encoding = TextEncoding::Windows1251;
    }
    if (result.text.startsWith(QChar(0xFEFF)))
        result.text.remove(0, 1);
    const qsizetype broken = result.text.indexOf(QChar(QChar::ReplacementCharacter));
    if (broken >= 0)
        throw std::runtime_error(QStringLiteral("%1, строка %2: знак «\uFFFD» на месте букв, текст испорчен прежним "
                                                "перекодированием; возьмите исходный файл")
                                     .arg(what).arg(lineOf(result.text, broken)).toStdString());
    return result;
}

QString encodingName(TextEncoding encoding)
{
    return encoding == TextEncoding::Windows1251 ? QStringLiteral("Windows-1251") : QStringLiteral("UTF-8");
}

}  // namespace core
