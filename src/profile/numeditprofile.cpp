/*
 * Meets the profile interface without data of its own: value() is an invalid QVariant.
 */
#include "numeditprofile.h"

namespace Profile {

NumEditProfile::NumEditProfile(QObject *parent)
    : BaseProfile(parent)
{
}

void NumEditProfile::reload() { }

QVariant NumEditProfile::value() const
{
    return {};
}

} // namespace Profile
