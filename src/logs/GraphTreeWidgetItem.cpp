/*
 * Sorts top-level items with the base comparison, while an item that has a parent never compares
 * as less.
 */
#include "GraphTreeWidgetItem.h"

GraphTreeWidgetItem::GraphTreeWidgetItem(const QStringList &texts) : QTreeWidgetItem(texts)
{
}

GraphTreeWidgetItem::~GraphTreeWidgetItem() = default;

bool GraphTreeWidgetItem::operator<(const QTreeWidgetItem &other) const
{
    if (parent())
        return false;
    return QTreeWidgetItem::operator<(other);
}
