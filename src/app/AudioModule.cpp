/*
 * Speaks text through one shared module that reads its on/off setting once, at construction, and
 * makes the speech engine only when something is first said. speak(text, flag) rewrites mode names
 * for plane types, then speak(text) says the text at once or queues it while the engine is
 * talking. The output's ready signal calls stateChanged, which says the next queued text. The
 * vehicle type comes from a process-wide function; while none is set, no plane rewrite happens.
 */
#include "AudioModule.h"

#include "LocalStrings.h"

#include <QSettings>

namespace {
// The platform's default speech engine with its default voice.
class PlatformSpeech : public SpeechOutput
{
public:
    // The engine is a child of this wrapper, and ready is emitted on each change to Ready, which
    // lets queued text follow.
    explicit PlatformSpeech(QObject *parent) : SpeechOutput(parent), m_engine(new QTextToSpeech(this))
    {
        connect(m_engine, &QTextToSpeech::stateChanged, this, [this](QTextToSpeech::State s) {
            if (s == QTextToSpeech::Ready)
                emit ready();
        });
    }
    bool isSpeaking() const override { return m_engine->state() == QTextToSpeech::Speaking; }
    void say(const QString &text) override { m_engine->say(text); }

private:
    QTextToSpeech *m_engine;
};
} // namespace

AudioModule *AudioModule::s_instance = nullptr;

// Made on the first call with no parent; the destructor clears the pointer, so a call after
// deletion makes a new module.
AudioModule *AudioModule::getInstance()
{
    if (!s_instance)
        s_instance = new AudioModule();
    return s_instance;
}

AudioModule::AudioModule(QObject *parent) : QObject(parent)
{
    // The application's default store (organisation set at start-up).
    QSettings settings;
    settings.beginGroup(QStringLiteral("AudioModule"));
    // When the key is missing the default is false, so the station stays silent; later changes to
    // the setting are not seen by this instance.
    m_enabled = settings.value(QStringLiteral("isEnabled"), false).toBool();
    settings.endGroup();
}

AudioModule::~AudioModule()
{
    if (s_instance == this)
        s_instance = nullptr;
}

std::function<QString()> &AudioModule::vehicleTypeSource()
{
    // One source for the whole process, shared by every instance, and empty until set.
    static std::function<QString()> source;
    return source;
}

void AudioModule::setVehicleTypeSource(std::function<QString()> source)
{
    vehicleTypeSource() = std::move(source);
}

void AudioModule::setSpeechOutput(SpeechOutput *output)
{
    if (m_output == output)
        return;
    // The previous output is deleted, so callers must not keep it. A null output clears it, and
    // output() then makes the platform engine.
    delete m_output;
    m_output = output;
    if (!m_output)
        return;
    m_output->setParent(this);
    connect(m_output, &SpeechOutput::ready, this,
            [this] { stateChanged(QTextToSpeech::Ready); });
}

SpeechOutput *AudioModule::output()
{
    // The engine is made only when something is to be said, so a silent
    // station never loads a speech plugin.
    if (!m_output)
        setSpeechOutput(new PlatformSpeech(this));
    return m_output;
}

void AudioModule::speak(const QString &text, bool flag)
{
    Q_UNUSED(flag); // every caller passes true
    const auto &source = vehicleTypeSource();
    const QString type = source ? source() : QString();
    const LocalStrings *strings = LocalStrings::getInstance();
    // Compared with the localised names, so the source must return the localised vehicle type.
    const bool plane = !type.isEmpty()
                       && (type == strings->getLocalTextValue(QStringLiteral("quadPlane"))
                           || type == strings->getLocalTextValue(QStringLiteral("plane")));
    QString said = text;
    if (plane) {
        // Plane mode names read better in lower case, the Q modes with the Q apart.
        said = said.toLower();
        if (said.startsWith(QLatin1Char('q')))
            said.replace(QLatin1Char('q'), QStringLiteral("Q "));
    } else if (said == QLatin1String("RTL")) {
        said = QStringLiteral("R T L");
    }
    // The text is rewritten before this check; when disabled, nothing is said or queued.
    if (!m_enabled)
        return;
    speak(said);
}

void AudioModule::speak(const QString &text)
{
    if (!m_enabled)
        return;
    SpeechOutput *out = output();
    if (!out->isSpeaking()) {
        out->say(text);
        return;
    }
    // Text already waiting is dropped; when the queue is full, the oldest entry makes room.
    if (m_queue.contains(text))
        return;
    if (m_queue.size() >= kQueueLength)
        m_queue.removeFirst();
    m_queue.append(text);
}

void AudioModule::stateChanged(QTextToSpeech::State state)
{
    // speak() takes the front entry, which is said at once because the engine has just become
    // Ready.
    if (state != QTextToSpeech::Ready || m_queue.isEmpty())
        return;
    speak(m_queue.takeFirst());
}

void AudioModule::setOnFlyView(bool onFlyView)
{
    Q_UNUSED(onFlyView);
}
