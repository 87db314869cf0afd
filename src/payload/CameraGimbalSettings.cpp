/*
 * Overrides single RC channels from the station for the gimbal's tilt and pan and for the sprayer.
 * It copies the vehicle's latest RC values into a buffer, replaces the wanted elements and hands
 * the buffer to RCCalibrationController with a list of 1-based channel numbers. Channel numbers
 * are asked of CameraGimbleController and SprayingConfiguration at each call. Nothing is sent, and
 * every getter reads 0, until UIUpdater reports RC channels.
 */
#include "CameraGimbalSettings.h"

#include <QList>

#include <cstring>

#include "CameraGimbleController.h"
#include "RCCalibrationController.h"
#include "SprayingConfiguration.h"
#include "UIUpdater.h"

namespace {
// Valid elements are 0 to 17, one per entry of the 18-value buffers; anything else is skipped by
// the setters.
bool inSet(int element)
{
    return element >= 0 && element < CameraGimbalSettings::kChannels;
}

// The element of a channel getter's result (channel - 4).
int elementOf(int channelIndex)
{
    // A getter value n becomes element n + 3: a value of 2 gives element 5, which the setter below
    // sends as channel 6.
    return channelIndex + 3;
}

bool channelsKnown()
{
    // Before the vehicle has reported any RC channel, there is no buffer worth copying or reading.
    return UIUpdater::getInstance()->getRCChannelCounts() > 0;
}
} // namespace

CameraGimbalSettings *CameraGimbalSettings::s_instance = nullptr;

CameraGimbalSettings *CameraGimbalSettings::instance()
{
    // Created lazily without a parent; the destructor clears the pointer so a later call builds a
    // fresh object.
    if (!s_instance)
        s_instance = new CameraGimbalSettings();
    return s_instance;
}

CameraGimbalSettings::CameraGimbalSettings(QObject *parent)
    : QObject(parent)
{
}

CameraGimbalSettings::~CameraGimbalSettings()
{
    // The QML engine owns and deletes the shared object at exit; a later
    // instance() must not hand out the dangling pointer.
    if (s_instance == this)
        s_instance = nullptr;
}

void CameraGimbalSettings::setCameraGimbalRollPitchYawValue(int tiltPwm, int panPwm)
{
    if (!channelsKnown())
        return;
    const CameraGimbleController *gimbal = CameraGimbleController::instance();
    const int pan = elementOf(gimbal->getPanRcChannel());
    const int tilt = elementOf(gimbal->getTiltRcChannel());
    // The buffer starts from the vehicle's current RC values, so each element not overridden still
    // carries a real value.
    std::memcpy(m_gimbalPwm, UIUpdater::getInstance()->getRCPWMChanDataToUpdater(),
                sizeof(m_gimbalPwm));
    // 1-based channel numbers to override; element e is listed as e + 1.
    QList<int> set;
    if (inSet(pan)) {
        m_gimbalPwm[pan] = static_cast<uint16_t>(panPwm);
        set << pan + 1;
    }
    // Tilt is written after pan, so when both map to one element the tilt value is the one that
    // stays.
    if (inSet(tilt)) {
        m_gimbalPwm[tilt] = static_cast<uint16_t>(tiltPwm);
        set << tilt + 1;
    }
    // With neither axis mapped to a valid element, no override is sent.
    if (!set.isEmpty())
        RCCalibrationController::instance()->setRCPWMChannelValueFromSlider(m_gimbalPwm, set);
}

int CameraGimbalSettings::gimbalElement(int element) const
{
    // Reads the last values copied or sent; 0 before RC channels are known or for an axis with no
    // valid element.
    if (!channelsKnown() || !inSet(element))
        return 0;
    return m_gimbalPwm[element];
}

int CameraGimbalSettings::getCameraGimbalYawPWM() const
{
    return gimbalElement(elementOf(CameraGimbleController::instance()->getPanRcChannel()));
}

int CameraGimbalSettings::getCameraGimbalPitchPWM() const
{
    return gimbalElement(elementOf(CameraGimbleController::instance()->getTiltRcChannel()));
}

int CameraGimbalSettings::getCameraGimbalRollPWM() const
{
    return gimbalElement(elementOf(CameraGimbleController::instance()->getRollRcChannel()));
}

bool CameraGimbalSettings::hasCameraGimbalYawChannel() const
{
    // True only when the getter's value, shifted by 3, lands in 0 to 17.
    return inSet(elementOf(CameraGimbleController::instance()->getPanRcChannel()));
}

bool CameraGimbalSettings::hasCameraGimbalPitchChannel() const
{
    return inSet(elementOf(CameraGimbleController::instance()->getTiltRcChannel()));
}

bool CameraGimbalSettings::hasCameraGimbalRollChannel() const
{
    return inSet(elementOf(CameraGimbleController::instance()->getRollRcChannel()));
}

void CameraGimbalSettings::setSprayerValue(int pwm)
{
    if (!channelsKnown())
        return;
    // The pump function is used as the element as it stands, without the shift: a value of 7
    // overrides channel 8.
    const int element = SprayingConfiguration::instance()->pumpFunction();
    if (!inSet(element))
        return;
    // A separate buffer from the gimbal's, so a sprayer override never rewrites the gimbal values
    // the getters return.
    std::memcpy(m_sprayerPwm, UIUpdater::getInstance()->getRCPWMChanDataToUpdater(),
                sizeof(m_sprayerPwm));
    m_sprayerPwm[element] = static_cast<uint16_t>(pwm);
    RCCalibrationController::instance()->setRCPWMChannelValueFromSlider(m_sprayerPwm,
                                                                         {element + 1});
}
