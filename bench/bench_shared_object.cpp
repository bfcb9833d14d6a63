// Counted pointers against boost::intrusive_ptr with boost's own thread-safe
// counter, on the same workload: copy a pointer, drop the copy. With several
// threads all of them hammer the count of one shared object, as the main
// thread and a worker do with a protocol.

#include <framework/stdext/shared_object.h>

#include <benchmark/benchmark.h>
#include <boost/smart_ptr/intrusive_ptr.hpp>
#include <boost/smart_ptr/intrusive_ref_counter.hpp>

#include <barrier>
#include <chrono>
#include <thread>
#include <vector>

namespace {

class Ours : public stdext::shared_object
{
public:
    int value = 1;
};

// Same shape as ours: a virtual destructor and an atomic count.
class Peer : public boost::intrusive_ref_counter<Peer, boost::thread_safe_counter>
{
public:
    virtual ~Peer() = default;
    int value = 1;
};

template<typename Ptr> void copyRelease(benchmark::State& state, const Ptr& shared)
{
    for (auto _ : state) {
        Ptr copy(shared);
        benchmark::DoNotOptimize(copy);
        Ptr second(copy);
        benchmark::DoNotOptimize(second);
    }
    state.SetItemsProcessed(state.iterations() * 2);
}

const stdext::shared_object_ptr<Ours> g_ours(new Ours);
const boost::intrusive_ptr<Peer> g_peer(new Peer);

void BM_SharedObjectPtr_CopyRelease(benchmark::State& state)
{
    copyRelease(state, g_ours);
}
void BM_IntrusivePtr_CopyRelease(benchmark::State& state)
{
    copyRelease(state, g_peer);
}

// Assigning a new object over an old one and releasing it: the path the
// world model takes when things are replaced.
template<typename Ptr, typename T> void createAssignRelease(benchmark::State& state)
{
    Ptr p(new T);
    for (auto _ : state) {
        p = Ptr(new T);
        benchmark::DoNotOptimize(p->value);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_SharedObjectPtr_CreateAssign(benchmark::State& state)
{
    createAssignRelease<stdext::shared_object_ptr<Ours>, Ours>(state);
}
void BM_IntrusivePtr_CreateAssign(benchmark::State& state)
{
    createAssignRelease<boost::intrusive_ptr<Peer>, Peer>(state);
}

// Both sides in the same run, round by round, each round on its
// own threads started together. Each thread times its own loop, so thread
// start-up and wake-up delays stay out of it; reported as nanoseconds per
// copy and release, and as our time / boost's time.
constexpr int CopiesPerThread = 200000;

template<typename Ptr> double secondsPerRound(const Ptr& shared, int threads)
{
    std::barrier start(threads);
    std::vector<double> seconds(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            start.arrive_and_wait();
            const auto begin = std::chrono::steady_clock::now();
            for (int i = 0; i < CopiesPerThread; ++i) {
                Ptr copy(shared);
                benchmark::DoNotOptimize(copy);
            }
            seconds[t] = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        });
    for (auto& w : workers)
        w.join();
    double total = 0;
    for (double s : seconds)
        total += s;
    return total;
}

void BM_SharedObjectPtrVsIntrusivePtrRatio(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(0));
    double ours = 0;
    double peer = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        // Alternating which side goes first keeps order effects out of the ratio.
        if (oursFirst)
            ours += secondsPerRound(g_ours, threads);
        peer += secondsPerRound(g_peer, threads);
        if (!oursFirst)
            ours += secondsPerRound(g_ours, threads);
        oursFirst = !oursFirst;
    }
    const double copies = double(state.iterations()) * threads * CopiesPerThread;
    state.counters["ours_ns"] = ours / copies * 1e9;
    state.counters["boost_ns"] = peer / copies * 1e9;
    state.counters["shared_object_ptr/intrusive_ptr"] = ours / peer;
}

} // namespace

// Registered in pairs so that each result stands beside its peer's.
BENCHMARK(BM_SharedObjectPtr_CopyRelease)->Threads(1)->UseRealTime();
BENCHMARK(BM_IntrusivePtr_CopyRelease)->Threads(1)->UseRealTime();
BENCHMARK(BM_SharedObjectPtr_CopyRelease)->Threads(2)->UseRealTime();
BENCHMARK(BM_IntrusivePtr_CopyRelease)->Threads(2)->UseRealTime();
BENCHMARK(BM_SharedObjectPtr_CopyRelease)->Threads(4)->UseRealTime();
BENCHMARK(BM_IntrusivePtr_CopyRelease)->Threads(4)->UseRealTime();
BENCHMARK(BM_SharedObjectPtr_CreateAssign);
BENCHMARK(BM_IntrusivePtr_CreateAssign);
BENCHMARK(BM_SharedObjectPtrVsIntrusivePtrRatio)->Arg(1)->Arg(4)->Iterations(30)->UseRealTime();
