#pragma once

// A number field with step buttons; every typed or stepped value is
// announced.

#include <QWidget>

class QLineEdit;

namespace Profile {

class NumEdit : public QWidget
{
    Q_OBJECT

public:
    explicit NumEdit(QWidget *parent = nullptr);

    double step() const { return m_step; }
    void setStep(double step) { m_step = step; }
    QLineEdit *valueEdit() const { return m_valueEdit; }

signals:
    void valueChanged(double v);

public slots:
    void onTextEdited();
    // The field's number plus or minus the step, written back with six
    // significant digits.
    void onStepUp();
    void onStepDown();

private:
    void step(double delta);

    QLineEdit *m_valueEdit = nullptr;
    double m_step = 1.0;
};

} // namespace Profile
