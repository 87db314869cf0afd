#pragma once

#include <QObject>
#include <QVariantList>

class RCChannelData;

// The auxiliary function of each radio channel, from the cached RCn_OPTION
// parameters.
class RCChannelModel : public QObject
{
    Q_OBJECT
    // One RCChannelData per channel 1 to kChannels, in order.
    Q_PROPERTY(QVariantList ModelDataList READ modelDataList NOTIFY modelDataListChanged)
public:
    static constexpr int kChannels = 16;

    static RCChannelModel *instance();
    ~RCChannelModel() override;

    // Rebuilds the list from the parameter tables; a channel whose option
    // the tables lack counts as option 0.
    Q_INVOKABLE void findRCChannelWithValue();
    QVariantList modelDataList() const;

signals:
    void modelDataListChanged();

private:
    explicit RCChannelModel(QObject *parent = nullptr);
    static RCChannelModel *s_instance;
    QList<RCChannelData *> m_channels;
};
