import QtQuick 2.15
import StyleGlobalConstsLib 1.0

// A divider line.
Rectangle {
    implicitWidth: StyleGlobalConsts.getRectWidth()
    implicitHeight: 1
    color: StyleGlobalConsts.getGenericBorderColor()
}
