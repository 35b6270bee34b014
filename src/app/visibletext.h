#pragma once

// Text from a peer, such as a meter's identity, shown as it stands.

#include <QString>

// `text` with every control and format character (Unicode categories Cc and
// Cf: escapes, bells, backspaces, line ends, direction overrides, zero-width
// marks) replaced by U+FFFD, the replacement character, so that it reads in
// the order it was sent, hides nothing and draws no boxes. An unpaired
// surrogate becomes U+FFFD too.
QString visibleText(const QString &text);
