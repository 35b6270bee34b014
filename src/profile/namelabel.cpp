#include "namelabel.h"

#include "textfit.h"

#include <QEvent>
#include <QPushButton>

namespace Profile {

namespace {

// From the label's own edges where it stands on no button.
constexpr int edgeGap = 3;

} // namespace

NameLabel::NameLabel(const QString &name, QWidget *parent, int maxLines)
    : QLabel(parent)
    , m_name(name)
    , m_maxLines(qMax(1, maxLines))
{
    setTextFormat(Qt::PlainText);
    setText(name);
}

void NameLabel::setName(const QString &name)
{
    m_name = name;
    fit();
}

QSize NameLabel::minimumSizeHint() const
{
    // Any width will do: the name is fitted to whatever the widget gives.
    return QSize(0, QLabel::minimumSizeHint().height());
}

void NameLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    fit();
}

void NameLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    // The theme's font arrives when the label is polished.
    if (event->type() == QEvent::FontChange)
        fit();
}

QWidget *NameLabel::toolTipHolder()
{
    QWidget *holder = testAttribute(Qt::WA_TransparentForMouseEvents) ? parentWidget() : this;
    return holder ? holder : this;
}

int NameLabel::room() const
{
    // Until a layout has given the label its place, it shows the name whole.
    if (!testAttribute(Qt::WA_Resized))
        return 0;
    const auto *card = qobject_cast<const QPushButton *>(parentWidget());
    if (!card)
        return contentsRect().width() - 2 * edgeGap;
    return (contentsRect() & cardTextArea(card).translated(-pos())).width();
}

void NameLabel::fit()
{
    const int width = room();
    bool shortened = false;
    const QString shown
        = width > 0 ? fitTextToLines(m_name, font(), width, m_maxLines, &shortened) : m_name;
    setText(shown);
    QWidget *holder = toolTipHolder();
    if (shortened) {
        holder->setToolTip(m_name);
        m_ownsToolTip = true;
    } else if (m_ownsToolTip) {
        holder->setToolTip(QString());
        m_ownsToolTip = false;
    }
}

} // namespace Profile
