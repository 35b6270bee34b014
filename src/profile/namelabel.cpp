#include "namelabel.h"

#include "textfit.h"

#include <QEvent>

namespace Profile {

namespace {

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

void NameLabel::fit()
{
    // Until a layout has given the label its place, it shows the name whole.
    // A name is kept clear of the edges, which are often the button's.
    const int room = testAttribute(Qt::WA_Resized) ? contentsRect().width() - 2 * edgeGap : 0;
    bool shortened = false;
    const QString shown
        = room > 0 ? fitTextToLines(m_name, font(), room, m_maxLines, &shortened) : m_name;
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
