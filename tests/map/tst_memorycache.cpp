// The memory tile cache: keys (equality, hash, text), replacing a stored
// tile, first-in-first-out trimming at the capacity edge, and a trim that ends
// when nothing is left to drop.

#include <QtTest>

#include "MemoryCache.h"
#include "TileKey.h"

using core::MemoryCache;
using core::Point;
using core::TileKey;

namespace {
// Twenty-two MiB in bytes; trimAtTheCapacityEdge checks that a fresh table reports a capacity of
// 22, so this is the byte count the trim treats as its edge.
constexpr qint64 kCapacityBytes = 22 * core::TileTable::kBytesPerMiB; // 23,068,672

// Takes tileLock for writing around TrimToCapacity and releases it on return, so each test trims
// the table under the cache's lock rather than calling it bare.
void trim(MemoryCache &cache)
{
    QWriteLocker locker(&cache.tileLock);
    cache.table.TrimToCapacity();
}
} // namespace

class TestMemoryCache : public QObject
{
    Q_OBJECT

private slots:
    // Equal fields give equal keys and equal hashes, and changing any one of the three fields (the
    // first value, the position or the zoom) makes two keys unequal.
    void keys()
    {
        QVERIFY(TileKey(4, Point(), 3) == TileKey(4, Point(0, 0), 3));
        QCOMPARE(qHash(TileKey(4, Point(), 3)), qHash(TileKey(4, Point(0, 0), 3)));
        QVERIFY(!(TileKey(4, Point(1, 2), 3) == TileKey(1, Point(1, 2), 3)));
        QVERIFY(!(TileKey(4, Point(1, 2), 3) == TileKey(4, Point(2, 1), 3)));
        QVERIFY(!(TileKey(4, Point(1, 2), 3) == TileKey(4, Point(1, 2), 4)));
        QCOMPARE(TileKey(4, Point(5, 6), 3).ToString(), QStringLiteral("4 at zoom 3, pos:5,6"));
        // k = 4*2^54 + 1*2^36 + 2*2^18 + 3 = 0x0100001000080003; low 32 bits of k ^ (k >> 31).
        QCOMPARE(qHash(TileKey(1, Point(2, 3), 4), 0), 0x02080023u);
        // X = -1 is sign-extended: k = 2^36 - 2^18 = 0x0000000FFFFC0000.
        QCOMPARE(qHash(TileKey(1, Point(-1, 0), 0), 0), 0xFFFC001Fu);
        // The same key with seed 0x10 differs from its seed-0 hash only in bit 4 (0x02080023
        // becomes 0x02080033), the one bit the seed has set.
        QCOMPARE(qHash(TileKey(1, Point(2, 3), 4), 0x10u), 0x02080033u);
    }

    void findsWhatWasStored()
    {
        MemoryCache cache;
        // A miss yields an empty byte array, both before anything is stored and, below, for a key
        // that differs only in its first field.
        QVERIFY(cache.FindTile(TileKey(1, Point(1, 1), 1)).isEmpty());
        cache.StoreTile(TileKey(1, Point(1, 1), 1), QByteArray("abc"));
        QCOMPARE(cache.FindTile(TileKey(1, Point(1, 1), 1)), QByteArray("abc"));
        QVERIFY(cache.FindTile(TileKey(4, Point(1, 1), 1)).isEmpty());
        // UsedBytes counts payload bytes: the three of "abc".
        QCOMPARE(cache.UsedBytes(), qint64(3));
    }

    void replacingCountsOnlyTheNewBytes()
    {
        MemoryCache cache;
        const TileKey key(1, Point(3, 4), 5);
        cache.StoreTile(key, QByteArray(10, 'a'));
        // The second store under the same key replaces the first, so there is one tile holding the
        // new bytes, and 20 bytes are counted rather than 30.
        cache.StoreTile(key, QByteArray(20, 'b'));
        QCOMPARE(cache.table.TileCount(), 1);
        QCOMPARE(cache.FindTile(key), QByteArray(20, 'b'));
        QCOMPARE(cache.UsedBytes(), qint64(20));
        // Both queue entries go at capacity 0: the first takes the 20 bytes off,
        // the second finds nothing, and the trim ends with nothing counted.
        cache.table.SetCapacity(0);
        trim(cache);
        QCOMPARE(cache.table.TileCount(), 0);
        QCOMPARE(cache.UsedBytes(), qint64(0));
    }

    void repeatedStoresDoNotEvictALiveTile()
    {
        MemoryCache cache;
        const TileKey key(4, Point(7, 7), 7);
        const QByteArray mebibyte(int(core::TileTable::kBytesPerMiB), 'x');
        // Thirty stores of one key leave thirty queue entries but count only 1 MiB, which is well
        // under 22 MiB, so the trim must leave the tile readable in full.
        for (int i = 0; i < 30; ++i)
            cache.StoreTile(key, mebibyte);
        QCOMPARE(cache.UsedBytes(), core::TileTable::kBytesPerMiB);
        trim(cache);
        QCOMPARE(cache.FindTile(key).size(), mebibyte.size());
    }

    void trimAtTheCapacityEdge_data()
    {
        QTest::addColumn<qint64>("extra");
        QTest::addColumn<int>("tilesLeft");
        QTest::addColumn<bool>("oldestKept");
        // The oldest tile's 1000 bytes, big's 23,067,671 and newest's 1 make 23,068,672, exactly
        // the capacity, and the trim keeps all three; with one byte more the total is 23,068,673,
        // and dropping the oldest alone brings it down to 23,067,673.
        QTest::newRow("exactly 23,068,672 bytes: nothing goes") << qint64(0) << 3 << true;
        QTest::newRow("one byte more: the oldest goes") << qint64(1) << 2 << false;
    }
    void trimAtTheCapacityEdge()
    {
        QFETCH(qint64, extra);
        QFETCH(int, tilesLeft);
        QFETCH(bool, oldestKept);
        MemoryCache cache;
        // A fresh cache starts at a capacity of 22, the unit of kCapacityBytes.
        QCOMPARE(cache.table.Capacity(), 22);
        const TileKey oldest(1, Point(0, 0), 1), big(1, Point(1, 0), 1), newest(1, Point(2, 0), 1);
        cache.StoreTile(oldest, QByteArray(1000, 'o'));
        // Sized so that the three tiles add up to kCapacityBytes plus extra.
        cache.StoreTile(big, QByteArray(int(kCapacityBytes - 1000 - 1), 'b'));
        cache.StoreTile(newest, QByteArray(int(1 + extra), 'n'));
        QCOMPARE(cache.UsedBytes(), kCapacityBytes + extra);
        trim(cache);
        QCOMPARE(cache.FindTile(oldest).isEmpty(), !oldestKept);
        QCOMPARE(cache.table.TileCount(), tilesLeft);
        QVERIFY(!cache.FindTile(big).isEmpty());
        QVERIFY(!cache.FindTile(newest).isEmpty());
        QVERIFY(cache.UsedBytes() <= kCapacityBytes);
    }

    void trimIsFirstInFirstOut()
    {
        MemoryCache cache;
        // Four half-MiB tiles make 2 MiB against a capacity of 1 MiB, so trimming drops the two
        // stored first and stops at exactly 1 MiB, keeping the last two.
        cache.table.SetCapacity(1);
        const QByteArray half(int(core::TileTable::kBytesPerMiB / 2), 'h');
        for (int i = 0; i < 4; ++i)
            cache.StoreTile(TileKey(1, Point(i, 0), 2), half);
        // A lookup does not move a tile in the queue.
        QVERIFY(!cache.FindTile(TileKey(1, Point(0, 0), 2)).isEmpty());
        trim(cache);
        QVERIFY(cache.FindTile(TileKey(1, Point(0, 0), 2)).isEmpty());
        QVERIFY(cache.FindTile(TileKey(1, Point(1, 0), 2)).isEmpty());
        QVERIFY(!cache.FindTile(TileKey(1, Point(2, 0), 2)).isEmpty());
        QVERIFY(!cache.FindTile(TileKey(1, Point(3, 0), 2)).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestMemoryCache)
#include "tst_memorycache.moc"
