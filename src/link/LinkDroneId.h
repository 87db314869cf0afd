#pragma once

#include <QString>

// Which drone a link's rows belong to. A link hears of its drone id in two
// places: the board's banner (a status text naming the board and its unique
// id) and the vehicle's own drone-id reply on the command channel. Both name
// the one aircraft on the link, so the link keeps one id, never one after the
// other:
//
// - the vehicle's reply names the drone: the first one the vehicle gives on a
//   link is taken, over a banner's id heard before it; a later reply naming
//   another id changes nothing here: it is another vehicle (Vehicle), whose
//   link starts again from nothing;
// - a banner's id stands in until the vehicle replies; a banner after the
//   reply, or a second banner, changes nothing;
// - the id the link holds, named again, is taken again (the same drone);
// - an empty id (a reply of zeros, a banner of one group) names no drone: it
//   is taken only while the link has learned none, and holds nothing;
// - a new link, or an id set outright, starts again with nothing learned.
//
// The link manager applies what take() allows; the rows the link wrote under
// the id it held before are then moved to the one it takes (the
// `droneIdLearned` hook), so the operator's list shows one drone per link.
class LinkDroneId
{
public:
    enum class Source { Board, Vehicle };

    // True when the link takes `id` from `source`; it is then remembered.
    bool take(const QString &id, Source source);
    // A new link, or an id set outright: nothing learned.
    void forget() { m_learned = Learned::Nothing; }

private:
    enum class Learned { Nothing, Board, Vehicle };
    Learned m_learned = Learned::Nothing;
    QString m_id; // what was learned, while anything was
};
