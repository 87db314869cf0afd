#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QTimer>



// Firmware upgrade controller of the flashing pages. So far it carries the
// progress bar logic; board search and flashing join it later.
class FirmUpHlpr : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QQuickItem *progressBar READ progressBar WRITE setProgressBar)
public:
    static FirmUpHlpr *instance();
    ~FirmUpHlpr() override;

    QQuickItem *progressBar() const { return m_progressBar; }
    void setProgressBar(QQuickItem *bar) { m_progressBar = bar; }

    // The erase has no progress of its own: the bar fills in this time.
    static constexpr int kEraseTickMs = 500;
    static constexpr int kEraseFullMs = 15000;

public slots:
    void firmwareEraseStarted();
    void firmwareEraseFinished();
    void increaseEraseCount();
    void updateProgressFrmUp(int curr, int total);

private:
    explicit FirmUpHlpr(QObject *parent = nullptr);
    void setProgressValue(double fraction);

    static FirmUpHlpr *s_instance;
    QPointer<QQuickItem> m_progressBar;
    QTimer m_eraseTimer;
    int m_eraseTickCount = 0;
};
