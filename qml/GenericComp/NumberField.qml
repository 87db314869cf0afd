import QtQuick 2.15
import StyleGlobalConstsLib 1.0

// The number field every settings page uses for a parameter (param: its
// name): a GenericRectangle without a character filter, whose range and the
// note stating it come from the vehicle's parameter documentation (see
// GenericRectangle). A page sets minimum and maximum only for a name the
// documentation gives no range, and says why beside them. narrow: the width
// of the sensor pages' rows.
GenericRectangle {
    property bool narrow: false
    allowValidation: false
    textBoxwidth: StyleGlobalConsts.defaultButtonWidth() * (narrow ? 1.4 : 1.6)
}
