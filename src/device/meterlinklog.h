#pragma once

// The meter link's diagnostics: each command it sends, each reply it
// classifies, and the reason a TCP connection could not be made. Off by
// default, since a meter polled every 5 ms gives hundreds of lines a second;
// QT_LOGGING_RULES="corvalis.meterlink.debug=true" turns them on.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(meterLinkLog)
