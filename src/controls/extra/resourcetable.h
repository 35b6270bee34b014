#pragma once

// A table of resources that announces when its content changes.

#include <QObject>

namespace Utils {

class ResourceTable : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    void resourceChanged();
};

} // namespace Utils
