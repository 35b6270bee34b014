#include "baseprofile.h"

namespace Profile {

BaseProfile::BaseProfile(QObject *parent)
    : QObject(parent)
{
    // Spies and queued connections need the enumeration as a known type.
    qRegisterMetaType<Profile::BaseProfile::ChangedType>();
}

BaseProfile::~BaseProfile() = default;

} // namespace Profile
