#pragma once
#include "handbooks/versionnote.h"

// Which ICD-10 the program carries.
class TfmICDabout : public VersionNote {
    Q_OBJECT
public:
    explicit TfmICDabout(QWidget* parent = nullptr);
};
