#pragma once

// The file browser of the file dialogs: the list of browse roots on the left,
// the directory table of the chosen root on the right.

#include <QWidget>

namespace Controls {

class DirWidget;
class RootListWidget;

class FileWidget : public QWidget
{
    Q_OBJECT

public:
    explicit FileWidget(QWidget *parent = nullptr);

    RootListWidget *rootListWidget() const { return m_roots; }
    DirWidget *dirWidget() const { return m_dir; }

private:
    RootListWidget *m_roots = nullptr;
    DirWidget *m_dir = nullptr;
};

} // namespace Controls
