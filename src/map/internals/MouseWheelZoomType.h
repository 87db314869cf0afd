#pragma once

#include <QObject>

namespace internals {

// How a mouse-wheel zoom places the view.
class MouseWheelZoomType : public QObject
{
    Q_OBJECT
public:
    enum Types {
        MousePositionAndCenter = 0,
        MousePositionWithoutCenter = 1, // the point under the pointer stays under it
        ViewCenter = 2
    };
    Q_ENUM(Types)
};

} // namespace internals
