#pragma once

// The keypad's name for one graph settings card; it announces the card's
// value changes to the keypad.

#include "baseprofile.h"

namespace Continuous {
namespace Internal {

class GraphNumProfile : public Profile::BaseProfile
{
    Q_OBJECT

public:
    GraphNumProfile(const QString &name, QObject *parent);

    void reload() override;
    QVariant value() const override;
};

} // namespace Internal
} // namespace Continuous
