#include <QtTest>
class tst_MainWindowRouting : public QObject { Q_OBJECT };
QTEST_MAIN(tst_MainWindowRouting)
#include "tst_mainwindowrouting.moc"
