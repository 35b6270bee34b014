/*
 * Builds the notice once in the constructor as a single label with a line break between
 * characters, and nothing here changes it afterwards.
 */
#include "testnoticewidget.h"

#include <QLabel>
#include <QVBoxLayout>

TestNoticeWidget::TestNoticeWidget(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(QStringLiteral("background: transparent;"));

    // One character per line.
    const QString notice = QStringLiteral("请勿对外发布与展示");
    QStringList characters;
    // Each QChar is a full character here; a surrogate pair would be torn in two.
    for (const QChar character : notice)
        characters << QString(character);

    auto *label = new QLabel(characters.join(QLatin1Char('\n')), this);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setStyleSheet(
        QStringLiteral("color: rgba(255, 0, 0, 190);font-size: 20pt;background: transparent;"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 0, 0, 10);
    layout->setSpacing(0);
    layout->addWidget(label);
    // Takes the label's size now that the layout is filled.
    adjustSize();
}
