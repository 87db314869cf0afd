#pragma once

#include "RcOptionMeanings.h"

#include <QList>
#include <QObject>
#include <QVariantList>

#include "ReadDatabase.h"

class RCChannelData;

// The first sixteen radio channels with the function the vehicle gives each
// through "RC1_OPTION" to "RC16_OPTION", for the radio pages, the dashboard
// and the channel pop-up. GUI thread only.
//
// The model owns its entries. A rebuild replaces them all and releases the
// old ones with deleteLater: a delegate still bound to an old entry reads it
// safely until the notify signal has rebound it.
class RCChannelModel : public QObject
{
    Q_OBJECT
    // One RCChannelData per channel 1 to kChannels, in order.
    Q_PROPERTY(QVariantList ModelDataList READ modelDataList NOTIFY dataListPropertyChanged)
public:
    static constexpr int kChannels = 16;
    // Rows of the option table (RcOptionMeanings, the station's one).
    static constexpr int kOptionCount = RcOptionMeanings::kCount;

    static RCChannelModel *instance();
    ~RCChannelModel() override;

    // Rebuilds the list from the parameter tables, then emits
    // dataListPropertyChanged once. A channel of option 0, or whose
    // RCn_OPTION the vehicle lacks (a PX4 vehicle has none), that the
    // vehicle reads a stick or the mode switch from (RCMAP_ROLL,
    // RCMAP_PITCH, RCMAP_THROTTLE, RCMAP_YAW, FLTMODE_CH or PX4's RC_MAP_*)
    // is named "Roll", "Pitch", "Throttle", "Yaw" or "Flight Modes"; one
    // that PX4 maps a switch to (RC_MAP_KILL_SW, RC_MAP_ARM_SW,
    // RC_MAP_RETURN_SW, RC_MAP_AUX1 ...) by that switch. Any other channel
    // whose RCn_OPTION the vehicle lacks has an empty function name (never
    // the channel before it, never a "Not Assigned" the vehicle did not
    // say). The list follows the link by itself: a PARAM_VALUE of one of
    // these names, or a write of one taken back, rebuilds it once the
    // event loop runs.
    Q_INVOKABLE void findRCChannelWithValue();
    // The link closed: no channel function of its vehicle is listed.
    void clearEntries();
    QVariantList modelDataList() const;

    // The display name of an option value; "Unknown" for any value the
    // table does not hold.
    static QString functionName(int option);
    // The display name of a parameter value, truncated toward zero; a value
    // that is no whole number of an int (NaN, beyond an int) is "Unknown".
    static QString functionNameOfValue(float value);

signals:
    void dataListPropertyChanged();

private:
    explicit RCChannelModel(QObject *parent = nullptr);
    // Drops the listed entries without announcing it.
    void dropEntries();
    float vehicleValue(const QString &name, float absent);
    static RCChannelModel *s_instance;

    ReadDatabase m_params;
    QList<QObject *> m_entries;
    bool m_rebuildDue = false;
};
