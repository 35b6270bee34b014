#pragma once

// A value that the numeric keypad edits: it carries the name the keypad shows
// and announces changes. The value itself is reached through an adapter.

#include <QObject>
#include <QString>
#include <QVariant>

namespace Profile {

class BaseProfile : public QObject
{
    Q_OBJECT
public:
    enum ChangedType { ValueChanged = 0, OptionsChanged = 1 };
    Q_ENUM(ChangedType)

    explicit BaseProfile(QObject *parent = nullptr);
    ~BaseProfile() override;

    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }

    // Hooks for profiles that keep state of their own; the application's
    // profiles keep none.
    virtual void reload() = 0;
    virtual QVariant value() const = 0;

signals:
    void profileChanged(Profile::BaseProfile::ChangedType type = ValueChanged);
    void enableChanged(bool enable);
    void visibleChanged(bool visible);

private:
    QString m_name;
};

} // namespace Profile
