#pragma once

#include <QQuickPaintedItem>

class CustomPlotItem : public QQuickPaintedItem
{
    Q_OBJECT
public:
    explicit CustomPlotItem(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;
};
