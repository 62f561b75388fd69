#pragma once
#include <QRandomGenerator>
#include <QString>

namespace dbtools {

// Sentences of a physician's notes made from a vocabulary of findings, complaints, organs and
// drugs in their different grammatical forms, so a large practice holds the variety of real
// records ("гипертрофия", "гипертрофии", "гипертрофией"...) and not a few repeated lines.
class MedicalText {
public:
    explicit MedicalText(QRandomGenerator& random) : random_(random) {}

    QString visitSentence();   // complaints, examination, treatment, advice
    QString studySentence();   // ECG, echo, ultrasound, Holter, laboratory
    QString historySentence(); // course of the disease, risk factors

private:
    int below(int n) { return int(random_.bounded(n)); }
    template <size_t N>
    const char* any(const char* const (&list)[N]) { return list[below(int(N))]; }
    QString finding(int form);
    QString drug();

    QRandomGenerator& random_;
};

}  // namespace dbtools
