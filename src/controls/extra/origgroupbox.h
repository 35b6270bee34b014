#pragma once

// A group box with a title that can be folded away.

#include <QWidget>

class QLabel;

namespace Controls {

class OrigGroupBox : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle)

public:
    explicit OrigGroupBox(QWidget *parent = nullptr);

    QString title() const;
    void setTitle(const QString &title);

signals:
    void expandChanged(bool expanded);

private:
    QLabel *m_titleLabel = nullptr;
};

} // namespace Controls
