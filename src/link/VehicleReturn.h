#pragma once

#include <cstdint>

// What the station keeps of a vehicle whose telemetry stopped on a link that
// stays open: who it was (its uid), where its clock stood, and the home it
// reported. A vehicle that comes back and proves to be that one, its clock
// gone on (no restart), keeps its home and its flight; another uid, a clock
// that went back, a vehicle that never said its uid, or any other end of the
// link starts clean, as every vehicle does.
class VehicleReturn
{
public:
    struct Home
    {
        double lat = 0;
        double lon = 0;
        double alt = 0;
        bool known() const { return lat != 0 || lon != 0; }
    };
    enum class Verdict { Undecided, Same, Other };

    // `bootMsNow` is the vehicle's clock read at the loss (negative: never
    // heard).
    void keep(uint64_t uid, double bootMsNow, const Home &home)
    {
        m_kept = uid != 0 && bootMsNow >= 0;
        m_uid = uid;
        m_bootMs = bootMsNow;
        m_home = home;
    }
    void drop() { m_kept = false; }
    bool kept() const { return m_kept; }
    const Home &home() const { return m_home; }

    // The vehicle now on the link: its uid (0 while unsaid) and its clock
    // read now (negative while unheard). The same vehicle needs both.
    Verdict judge(uint64_t uid, double bootMsNow) const
    {
        if (uid != 0 && uid != m_uid)
            return Verdict::Other;
        if (bootMsNow >= 0 && bootMsNow < m_bootMs)
            return Verdict::Other;
        if (uid == 0 || bootMsNow < 0)
            return Verdict::Undecided;
        return Verdict::Same;
    }

private:
    bool m_kept = false;
    uint64_t m_uid = 0;
    double m_bootMs = 0;
    Home m_home;
};
