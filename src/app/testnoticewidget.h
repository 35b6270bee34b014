#pragma once

// A red vertical notice along the main window's left edge that marks a build
// as not for release. It lets every pointer event through to the window.

#include <QWidget>

class TestNoticeWidget : public QWidget
{
    Q_OBJECT

public:
    explicit TestNoticeWidget(QWidget *parent = nullptr);
};
