#pragma once

#include <QStringList>
#include <QTreeWidgetItem>

// An item of the field selection tree. Sorting the tree orders the message
// types by name but never moves a child: instances and fields keep the order
// in which the log declared them.
class GraphTreeWidgetItem : public QTreeWidgetItem
{
public:
    explicit GraphTreeWidgetItem(const QStringList &texts);
    ~GraphTreeWidgetItem() override;

    bool operator<(const QTreeWidgetItem &other) const override;
};
