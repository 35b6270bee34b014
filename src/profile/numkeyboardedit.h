#pragma once

// The numeric keypad's edit field. While it shows the adapter's text that the
// user has not typed over ("fresh"), profile changes refresh it and presses
// only select it.

#include <QLineEdit>
#include <QMetaObject>
#include <QPointer>

namespace Profile {

class BaseProfile;
class INumProfileAdapter;

class NumKeyboardEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit NumKeyboardEdit(QWidget *parent = nullptr);

    void attach(BaseProfile *profile, INumProfileAdapter *adapter);
    void detach();

    bool isFresh() const { return m_fresh; }
    void setFresh(bool fresh) { m_fresh = fresh; }

signals:
    void returnOrEnterKeyRelease();

protected:
    bool event(QEvent *event) override;

private:
    void showAdapterText();
    bool showsAdapterText() const;

    bool m_fresh = false;
    QPointer<BaseProfile> m_profile;
    INumProfileAdapter *m_adapter = nullptr;
    QMetaObject::Connection m_profileConnection;
};

} // namespace Profile
