#pragma once

// The profile of one tablet number edit; its adapter announces each step on it.

#include "baseprofile.h"

namespace Profile {

class NumEditProfile : public BaseProfile
{
    Q_OBJECT
public:
    explicit NumEditProfile(QObject *parent = nullptr);

    void reload() override;
    QVariant value() const override;
};

} // namespace Profile
