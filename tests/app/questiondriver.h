#pragma once

// Answers the program's question boxes from inside their modal loops.

#include "messagedialog.h"
#include "modaldriver.h"

#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QtTest>

// What a question box showed, and whether the driver gave up waiting for one.
struct Question
{
    int asked = 0;
    QString title;
    QString text;
    bool gaveUp = false;
};

// Answers the next MessageDialog with OK or Cancel; gives up (and sets
// gaveUp) after about `attempts` times 10 ms.
inline void answerQuestion(Question *question, bool ok, int attempts = 2000)
{
    ModalDriver::whenModal<MessageDialog>(
        [question, ok](MessageDialog *dialog) {
            ++question->asked;
            question->title = dialog->windowTitle();
            if (auto *label = dialog->contentWidget()->findChild<QLabel *>())
                question->text = label->text();
            const QString wanted = ok ? QStringLiteral("OK") : QStringLiteral("Cancel");
            for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
                if (button->text() == wanted) {
                    QTest::mouseClick(button, Qt::LeftButton);
                    return;
                }
            }
        },
        &question->gaveUp, attempts);
}
