#pragma once
#include "handbooks/versionnote.h"

// Which ICD-11 the program carries and where its publisher's browser is.
class TfmICD11about : public VersionNote {
    Q_OBJECT
public:
    explicit TfmICD11about(QWidget* parent = nullptr);
};
