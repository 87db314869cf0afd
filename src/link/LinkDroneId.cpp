#include "LinkDroneId.h"

bool LinkDroneId::take(const QString &id, Source source)
{
    // An empty id names no drone: it cannot replace one, nor hold the link.
    if (id.isEmpty())
        return m_learned == Learned::Nothing;
    const Learned from = source == Source::Vehicle ? Learned::Vehicle : Learned::Board;
    // The id the link holds, named again (the vehicle asked again after a
    // download, the board restarted): the same drone, told again.
    if (m_learned != Learned::Nothing && id == m_id) {
        if (from == Learned::Vehicle)
            m_learned = Learned::Vehicle;
        return true;
    }
    if (m_learned == Learned::Vehicle || (m_learned == Learned::Board && from == Learned::Board))
        return false;
    m_learned = from;
    m_id = id;
    return true;
}
