#include "core/parallel_for.h"

#include <QSemaphore>
#include <QTest>

#include <atomic>
#include <stdexcept>
#include <vector>

using namespace spotra;

namespace {

// The threads inside work at one time, and the most there ever were.
struct Occupancy {
    std::atomic<int> now{0};
    std::atomic<int> most{0};

    void enter()
    {
        const int n = ++now;
        for (int m = most; n > m && !most.compare_exchange_weak(m, n);) {
        }
    }
    void leave() { --now; }
};

// Some work that takes a while, so that threads meet.
void busy()
{
    volatile unsigned x = 0;
    for (int i = 0; i < 20000; ++i)
        x = x * 31 + unsigned(i);
}

} // namespace

class ParallelForTest : public QObject {
    Q_OBJECT
private slots:
    void init() { m_cap = workerPool().maxThreadCount(); }
    void cleanup() { workerPool().setMaxThreadCount(m_cap); }

    // Every index is done once, by a worker of a number below the workers asked for, however many
    // workers there are for however many indices.
    void everyIndexOnceByAWorkerInRange_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("workers");
        QTest::newRow("nothing") << 0 << 4;
        QTest::newRow("one worker") << 100 << 1;
        QTest::newRow("fewer indices than workers") << 3 << 8;
        QTest::newRow("more workers than the pool has threads") << 1000 << 64;
    }
    void everyIndexOnceByAWorkerInRange()
    {
        QFETCH(int, count);
        QFETCH(int, workers);
        workerPool().setMaxThreadCount(4);
        std::vector<std::atomic<int>> done(static_cast<size_t>(count));
        std::atomic<bool> workerOutOfRange{false};
        parallelFor(count, workers, [&](int worker, int i) {
            if (worker < 0 || worker >= workers)
                workerOutOfRange = true;
            busy();
            ++done[size_t(i)];
        });
        QVERIFY(!workerOutOfRange);
        for (int i = 0; i < count; ++i)
            QCOMPARE(done[size_t(i)].load(), 1);
    }

    // Called from every thread of a full pool at once (a job of the pool sharing its work), each
    // call ends, doing its work itself where no thread is free, and no more threads work at a
    // time than the pool's cap.
    void callsFromAFullPoolEndWithinTheCap()
    {
        constexpr int Cap = 3;
        workerPool().setMaxThreadCount(Cap);
        Occupancy occupancy;
        std::atomic<int> sum{0};
        QSemaphore ended;
        for (int job = 0; job < Cap; ++job)
            workerPool().start([&] {
                occupancy.enter();
                parallelFor(200, 8, [&](int worker, int i) {
                    if (worker != 0) // the caller is inside already
                        occupancy.enter();
                    busy();
                    sum += i;
                    if (worker != 0)
                        occupancy.leave();
                });
                occupancy.leave();
                ended.release();
            });
        QVERIFY(ended.tryAcquire(Cap, 60000));
        QCOMPARE(sum.load(), Cap * (199 * 200 / 2));
        QVERIFY2(occupancy.most <= Cap, qPrintable(QString::number(occupancy.most)));
    }

    // A failure of the work reaches the caller once every thread that took part is done with it.
    void failurePassesOnAfterTheWorkersEnd()
    {
        workerPool().setMaxThreadCount(4);
        std::atomic<int> inside{0};
        std::atomic<int> insideAfterReturn{-1};
        try {
            parallelFor(1000, 4, [&](int, int i) {
                ++inside;
                busy();
                --inside;
                if (i == 10)
                    throw std::runtime_error("failed");
            });
            QFAIL("no failure passed on");
        } catch (const std::runtime_error &) {
            insideAfterReturn = inside.load();
        }
        QCOMPARE(insideAfterReturn.load(), 0);
    }

private:
    int m_cap = 0;
};

QTEST_GUILESS_MAIN(ParallelForTest)
#include "parallel_for_test.moc"
