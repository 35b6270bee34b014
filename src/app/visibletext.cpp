#include "visibletext.h"

#include <QVector>

namespace {

bool isHidden(uint codePoint)
{
    const QChar::Category category = QChar::category(codePoint);
    return category == QChar::Other_Control || category == QChar::Other_Format;
}

} // namespace

QString visibleText(const QString &text)
{
    // By code point: some format characters lie beyond the first plane.
    QVector<uint> codePoints = text.toUcs4();
    for (uint &codePoint : codePoints) {
        if (isHidden(codePoint))
            codePoint = QChar::ReplacementCharacter;
    }
    return QString::fromUcs4(codePoints.constData(), codePoints.size());
}
